/*
 * Lets the user mark employees and run rights commands on them, with all state kept in the
 * workspace's RightsList. The employee view and the command panel work on that same list. A click
 * calls a RightsAdministration function with the workspace, and the list reports back through
 * signals that move the bar and lock the controls. While a pass runs, the window refuses to close
 * and the stop button stays usable.
 */
#include "windows/TForm5.h"

#include "rights/RightsAdministration.h"
#include "windows/ClickableWidgets.h"
#include "windows/RightsCommandPanel.h"
#include "windows/RightsEmployeeView.h"
#include "workspace/Workspace.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// wire() comes after all widgets are built because it connects to them by pointer. The progress is
// read once at the end, since signals bring only later changes.
TForm5::TForm5(Workspace& ws, QWidget* parent) : QDialog(parent), m_ws(ws) {
    setObjectName(u"TForm5"_s);
    setWindowTitle(u"Администрирование прав"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1200, 700);

    m_employees = new RightsEmployeeView(ws.rights, this);
    m_employees->setObjectName(u"RightsEmployeeList"_s);
    m_panel = new RightsCommandPanel(ws.rights, this);
    m_panel->setObjectName(u"RightsCommandPanel"_s);
    m_panel->setMinimumWidth(420);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_employees);
    split->addWidget(m_panel);
    // Extra width is shared 3 to 2: of 100 more pixels, about 60 go to the employees, while the
    // panel keeps its minimum of 420.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    m_markAll = rightsButton(this, u"BtnMarkAll"_s, u"Отметить всех"_s);
    m_clearMarks = rightsButton(this, u"BtnClearMarks"_s, u"Снять выделение"_s);
    m_stop = rightsButton(this, u"BtnStopProcess"_s, u"Остановить процесс"_s);
    m_close = rightsButton(this, u"BtnClose"_s, u"Закрыть"_s);
    auto* commands = new QHBoxLayout;
    commands->addWidget(m_markAll);
    commands->addWidget(m_clearMarks);
    commands->addStretch(1);
    commands->addWidget(m_stop);
    commands->addWidget(m_close);

    // Unlike QMainWindow, a QDialog has no status bar of its own, so this one is placed in the
    // layout like any other widget.
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_progress = new QProgressBar(status);
    m_progress->setObjectName(u"RightsProgress"_s);
    m_progress->setTextVisible(true);
    m_clock = new ClockLabel(status);
    m_clock->setObjectName(u"RightsClock"_s);
    status->addWidget(m_progress, 1);
    status->addPermanentWidget(m_clock);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(commands);
    layout->addWidget(status);

    wire();
    showProgress(ws.rights.progressValue(), ws.rights.progressMaximum());
}

TForm5::~TForm5() = default;

void TForm5::wire() {
    RightsList& rights = m_ws.rights;
    Workspace& ws = m_ws;
    // Connects a button to a plain function that takes the workspace. `run` is copied because the
    // parameter is gone once the helper returns; `ws` refers to the workspace itself, which is
    // still there when the click comes.
    auto command = [this, &ws](QPushButton* button, void (*run)(Workspace&)) {
        connect(button, &QPushButton::clicked, this, [&ws, run] { run(ws); });
    };
    command(m_panel->loadLevels, RightsAdministration::loadAccessLevels);
    command(m_panel->assignLevels, RightsAdministration::assignLevels);
    command(m_panel->removeSelectedLevels, RightsAdministration::removeSelectedLevels);
    command(m_panel->removeAllLevels, RightsAdministration::removeAllLevels);
    command(m_panel->block, RightsAdministration::blockEmployees);
    command(m_panel->unblock, RightsAdministration::unblockEmployees);
    command(m_panel->removeEmployees, RightsAdministration::removeEmployees);
    command(m_panel->changeField, RightsAdministration::changeAdditionalField);
    command(m_stop, RightsAdministration::stop);
    connect(m_markAll, &QPushButton::clicked, this, [&rights] { rights.markAll(); });
    connect(m_clearMarks, &QPushButton::clicked, this, [&rights] { rights.clearMarks(); });
    // Goes through reject() and not hide(), so the button obeys the same check for a running pass
    // as Escape.
    connect(m_close, &QPushButton::clicked, this, &TForm5::reject);
    // Double-clicking the log box or the comment box empties the log box.
    connect(m_panel->logBox, &LogMemo::doubleClicked, this, [&rights] { rights.clearLog(); });
    connect(m_panel->comment, &LogMemo::doubleClicked, this, [&rights] { rights.clearLog(); });

    connect(&rights, &RightsList::progressChanged, this, &TForm5::showProgress);
    connect(&rights, &RightsList::passRunningChanged, this, &TForm5::passRunningChanged);
}

// Modal: the call returns when the window has closed. The same window object serves the next call,
// so its widgets are not built again.
void TForm5::showRights() {
    exec();
}

// There is no spontaneous() test, so a spontaneous show event, such as a restore can bring, also
// refits the columns.
void TForm5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Once per showing, not per entry: a filling may list thousands.
    m_employees->header()->resizeSections(QHeaderView::ResizeToContents);
}

// Escape, the close box and the Close button all arrive here, so one check covers them. QDialog's
// close event calls reject() and ignores the closing if the window is still visible afterwards, so
// returning early is enough to keep it open.
void TForm5::reject() {
    // A pass keeps the window until it ends: its lists must stay as they are meanwhile.
    if (m_ws.rights.passRunning())
        return;
    QDialog::reject();
}

// Called with true when a pass starts and false when it ends, so the same two loops lock and
// release. The panel itself names which of its widgets take part.
void TForm5::passRunningChanged(bool running) {
    for (QWidget* w : m_panel->lockedDuringPass())
        w->setEnabled(!running);
    // The casts give the braced list one element type, without which the loop would not compile.
    for (QWidget* w : {static_cast<QWidget*>(m_employees), static_cast<QWidget*>(m_markAll),
                       static_cast<QWidget*>(m_clearMarks), static_cast<QWidget*>(m_close)})
        w->setEnabled(!running);
    // Set last and regardless of `running`, so the stop button ends up enabled whatever the
    // panel's list contains.
    m_stop->setEnabled(true);
}

void TForm5::showProgress(int value, int maximum) {
    // 0 of 0 would make the bar a busy indicator.
    m_progress->setRange(0, std::max(maximum, 1));
    // QProgressBar ignores values above its maximum, hence the cap: 12 of 10 shows a full bar, and
    // 0 of 0 becomes 0 of 1, an empty one.
    m_progress->setValue(std::min(value, std::max(maximum, 1)));
}
