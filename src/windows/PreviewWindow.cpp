#include "windows/PreviewWindow.h"

#include "windows/PreviewTableModel.h"
#include "workspace/Workspace.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

PreviewWindow::PreviewWindow(Workspace& ws, QWidget* parent) : QDialog(parent), m_ws(ws) {
    setObjectName(u"PreviewWindow"_s);
    setWindowTitle(u"Проверка без записи"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setModal(false);
    resize(1000, 600);

    m_counts = new QLabel(this);
    m_counts->setObjectName(u"PreviewCounts"_s);
    m_counts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_filter = new QComboBox(this);
    m_filter->setObjectName(u"PreviewFilter"_s);
    m_filter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_stopped = new QLabel(this);
    m_stopped->setObjectName(u"PreviewStopped"_s);
    m_stopped->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = m_stopped->font();
    bold.setBold(true);
    m_stopped->setFont(bold);
    m_report = new QLabel(this);
    m_report->setObjectName(u"PreviewReportPath"_s);
    m_report->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_model = new PreviewTableModel(ws.preview, this);
    m_table = new QTableView(this);
    m_table->setObjectName(u"PreviewGrid"_s);
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto* top = new QHBoxLayout;
    top->addWidget(m_counts, 1);
    top->addWidget(new QLabel(u"Показать:"_s, this));
    top->addWidget(m_filter);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(m_stopped);
    v->addWidget(m_report);
    v->addWidget(m_table, 1);

    connect(m_filter, &QComboBox::currentIndexChanged, this, [this] { filter(); });
}

void PreviewWindow::showPreview() {
    const PreviewResult& p = m_ws.preview;
    const QList<PreviewResult::Count> counts = p.counts();
    QStringList parts{u"Строк: "_s + QString::number(p.rows.size())};
    for (const PreviewResult::Count& c : counts)
        parts << c.outcome + u": "_s + QString::number(c.rows);
    m_counts->setText(parts.join(u"    "_s));
    m_stopped->setText(p.stopLine());
    m_stopped->setVisible(p.stoppedBefore.has_value());
    m_report->setText(p.reportPath.isEmpty() ? u"Отчет проверки не сохранен"_s
                                             : u"Отчет проверки: "_s + p.reportPath);
    {
        const QSignalBlocker block(m_filter);
        m_filter->clear();
        m_filter->addItem(u"Все ("_s + QString::number(p.rows.size()) + u')', QString());
        for (const PreviewResult::Count& c : counts)
            m_filter->addItem(c.outcome + u" ("_s + QString::number(c.rows) + u')', c.outcome);
        m_filter->setCurrentIndex(0);
    }
    filter();
    // Long texts stay readable in full in the report; here a column stays narrow enough
    // for every column to show.
    m_table->resizeColumnsToContents();
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_table->setColumnWidth(c, std::min(m_table->columnWidth(c), 280));
    show();
    raise();
    activateWindow();
}

void PreviewWindow::filter() {
    m_model->show(m_filter->currentData().toString());
}
