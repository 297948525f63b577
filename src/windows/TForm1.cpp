#include "windows/TForm1.h"

#include "commands/MainCommands.h"
#include "commands/StartSequence.h"
#include "shell/AppPaths.h"
#include "source/OptionLists.h"
#include "windows/AllCommands.h"
#include "windows/ClickableWidgets.h"
#include "windows/CollapsiblePanel.h"
#include "windows/JournalWindow.h"
#include "windows/MappingDelegate.h"
#include "windows/PreviewWindow.h"
#include "windows/TForm2.h"
#include "windows/TForm3.h"
#include "windows/TForm4.h"
#include "windows/TForm5.h"
#include "windows/WheelGuard.h"
#include "windows/WindowPlacementKeeper.h"
#include "windows/WorkingTableModel.h"
#include "windows/WorkingTableView.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString kNotBuiltYet = QStringLiteral("Эта функция ещё не реализована");
// The main window's size on a first start (at most 90 % of the screen's available area).
constexpr QSize kPreferredSize(1280, 860);
} // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName(u"TForm1"_s);
    setWindowTitle(u"Импорт в Kordonix данных из файлов Xls, Xlsx, Csv, Xml ver. "_s +
                   QStringLiteral(KX_VERSION));
    resize(kPreferredSize);

    buildToolBar();

    m_panels = std::make_unique<SidePanels>(this, m_ws.options, m_binder);
    m_sideScroll = new QScrollArea(this);
    m_sideScroll->setObjectName(u"SideBarScroll"_s);
    m_sideScroll->setWidget(m_panels->bar);
    m_sideScroll->setWidgetResizable(true);
    m_sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sideScroll->setMinimumWidth(m_panels->bar->sizeHint().width() +
                                  m_sideScroll->verticalScrollBar()->sizeHint().width() + 4);

    auto* main = new QSplitter(Qt::Horizontal, this);
    main->setObjectName(u"MainSplitter"_s);
    main->addWidget(m_sideScroll);
    main->addWidget(buildTableArea());
    main->setStretchFactor(1, 1);
    setCentralWidget(main);

    buildStatusBar();
    addShortcuts();
    // The wheel edits only the control that has focus; elsewhere it scrolls.
    WheelGuard::protect(this);

    m_progressPort = std::make_unique<ProgressBarPort>(m_progress);
    m_dialogs = std::make_unique<WidgetDialogs>(this);
    m_ws.setPorts(&m_pump, m_progressPort.get(), m_dialogs.get(), this);

    // One append per batch of lines: the box lays itself out once for it. An unattended run
    // on the offscreen platform has no one to show them to (the day's file gets them all).
    static const bool offscreen = QGuiApplication::platformName() == u"offscreen"_s;
    connect(&m_ws.log, &LogPane::linesShown, m_memo, [this](const QStringList& lines) {
        if (!(offscreen && m_ws.state.AutoMode))
            m_memo->appendPlainText(lines.join(u'\n'));
    });
    connect(&m_ws.log, &LogPane::cleared, m_memo, &QPlainTextEdit::clear);

    installAllCommands(m_ws);
    wireCommands();
    m_form2 = std::make_unique<TForm2>(m_ws, this);
    m_form5 = std::make_unique<TForm5>(m_ws, this);
    m_form3 = std::make_unique<TForm3>(m_ws, this);
    m_form4 = std::make_unique<TForm4>(m_ws, this);
    m_preview = std::make_unique<PreviewWindow>(m_ws, this);
    m_journal = std::make_unique<JournalWindow>(m_ws, this);
    m_placements = new WindowPlacementKeeper(m_ws.state, this);
    for (QWidget* w : secondaryWindows())
        m_placements->keep(w, w->size());

    m_startTimer = new QTimer(this);
    m_startTimer->setObjectName(u"StartTimer"_s);
    m_startTimer->setSingleShot(true);
    m_startTimer->setInterval(StartSequence::kStartDelayMs);
    connect(m_startTimer, &QTimer::timeout, this, [this] {
        m_startTimer->stop();
        StartSequence::run(m_ws);
    });
}

TForm1::~TForm1() {
    m_journal.reset();
    m_preview.reset();
    m_form5.reset();
    m_form4.reset();
    m_form3.reset();
    m_form2.reset();
    m_ws.setPorts(nullptr, nullptr, nullptr, nullptr);
    // The widgets read the workspace while they are torn down: they go first.
    m_grid->setModel(nullptr);
    delete centralWidget();
}

void TForm1::buildToolBar() {
    auto* bar = addToolBar(u"Панель инструментов"_s);
    bar->setObjectName(u"ToolBar"_s);
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto tool = [&](const QString& name, const QString& caption, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(caption);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bar->addWidget(b);
        return b;
    };
    m_import = tool(u"RzToolButton1"_s, u"Перенести данные"_s, QStyle::SP_ArrowRight);
    m_previewButton =
        tool(u"PreviewButton"_s, u"Проверить без записи"_s, QStyle::SP_FileDialogContentsView);
    m_stop = tool(u"RzToolButton2"_s, u"Остановить перенос"_s, QStyle::SP_BrowserStop);
    bar->addSeparator();
    m_journalButton =
        tool(u"JournalButton"_s, u"Журнал изменений"_s, QStyle::SP_FileDialogDetailedView);
    bar->addSeparator();
    m_help = tool(u"HelpButton"_s, u"Справка"_s, QStyle::SP_DialogHelpButton);
    bar->addSeparator();
    m_exit = tool(u"RzToolButton3"_s, u"Выход"_s, QStyle::SP_DialogCloseButton);
}

QWidget* TForm1::buildTableArea() {
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(u"TableLogSplitter"_s);

    auto* top = new QWidget(split);
    auto* v = new QVBoxLayout(top);
    v->setContentsMargins(2, 2, 2, 2);
    auto* row = new QHBoxLayout;
    m_openFile =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogOpenButton), u"Открыть файл"_s, top);
    m_openFile->setObjectName(u"RzBitBtn1"_s);
    m_sheets = new QComboBox(top);
    m_sheets->setObjectName(u"RzComboBox1"_s);
    m_sheets->setMinimumWidth(200);
    // Stays off until tableReloaded finds that the workspace allows a choice of sheet.
    m_sheets->setEnabled(false);
    m_headerRows = new QSpinBox(top);
    m_headerRows->setObjectName(u"RzSpinEdit1"_s);
    m_headerRows->setRange(0, 4);
    m_binder.bind(m_headerRows, m_ws.options.HeadrLine);
    row->addWidget(m_openFile);
    row->addWidget(m_sheets);
    row->addSpacing(16);
    auto* hl = new QLabel(u"Исключить строк заголовка таблицы"_s, top);
    hl->setBuddy(m_headerRows);
    row->addWidget(hl);
    row->addWidget(m_headerRows);
    row->addStretch();
    v->addLayout(row);

    m_grid = new WorkingTableView(top);
    m_grid->setObjectName(u"AdvStringGrid1"_s);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setWordWrap(false);
    // Rows get the font height plus 8, so a font of 16 gives 24. Fixed mode stops the operator
    // from dragging rows but not setRowHeight, which fitColumns needs for pictures.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Limits how many rows are measured when columns are fitted, which keeps large tables quick; a
    // wider cell beyond them does not count.
    m_grid->horizontalHeader()->setResizeContentsPrecision(200);
    // The model and the delegate are children of the grid and are deleted with it.
    m_model = new WorkingTableModel(m_ws, m_grid);
    m_delegate = new MappingDelegate(m_ws.catalogue, m_grid);
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(m_delegate);
    m_grid->setFrozenRowDelegate(new MappingDelegate(m_ws.catalogue));
    connect(m_headerRows, &QSpinBox::valueChanged, this, [this] { m_model->headerRowsChanged(); });
    v->addWidget(m_grid, 1);

    m_memo = new LogMemo(split);
    m_memo->setObjectName(u"Memo1"_s);
    split->addWidget(top);
    split->addWidget(m_memo);
    // Added height is shared about 3 to 1 between the table and the log.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    return split;
}

void TForm1::buildStatusBar() {
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"ProgressBar"_s);
    m_progress->setValue(0);
    m_progress->setTextVisible(true);
    m_progress->setMinimumWidth(300);
    statusBar()->addWidget(m_progress, 1);
    m_clock = new ClockLabel(this);
    m_clock->setObjectName(u"RzClockStatus1"_s);
    statusBar()->addPermanentWidget(m_clock);
}

void TForm1::addShortcuts() {
    m_import->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    m_import->setToolTip(u"Перенести данные (Ctrl+Enter)"_s);
    // Ctrl with the keypad's Enter as well.
    auto* keypad = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    connect(keypad, &QShortcut::activated, this, [this] {
        if (m_import->isEnabled())
            m_import->animateClick();
    });
    m_stop->setToolTip(u"Остановить перенос (Esc)"_s);
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, &TForm1::escapePressed);
    m_exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_exit->setToolTip(u"Выход (Ctrl+Q)"_s);
    m_help->setShortcut(QKeySequence(Qt::Key_F1));
    m_help->setToolTip(u"Руководство оператора (F1)"_s);
    m_openFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_openFile->setToolTip(u"Открыть файл (Ctrl+O)"_s);
}

void TForm1::wireCommands() {
    // Each control runs its entry of the command set; a control whose entry is empty is
    // disabled and says why.
    auto bind = [this](QAbstractButton* button, std::function<void()> MainCommandSet::*command) {
        if (!(m_ws.commands.*command)) {
            m_unbuilt.insert(button);
            button->setToolTip(kNotBuiltYet);
        }
        connect(button, &QAbstractButton::clicked, this, [this, command] {
            if (const auto& c = m_ws.commands.*command)
                c();
        });
    };
    bind(m_import, &MainCommandSet::importData);
    bind(m_previewButton, &MainCommandSet::previewData);
    bind(m_stop, &MainCommandSet::stopTransfer);
    connect(m_exit, &QToolButton::clicked, this, [this] { m_ws.closeMainWindow(); });
    connect(m_help, &QToolButton::clicked, this, &TForm1::openGuide);
    connect(m_journalButton, &QToolButton::clicked, this, [this] { m_journal->showJournal(); });
    connect(m_memo, &LogMemo::doubleClicked, this, [this] {
        // A run saves the pane at its end: it is not emptied meanwhile.
        if (m_ws.commands.clearLog && !m_ws.runActive())
            m_ws.commands.clearLog();
    });
    connect(m_clock, &ClockLabel::doubleClicked, this, [this] {
        if (m_ws.commands.unlock)
            m_ws.commands.unlock();
    });
    bind(m_openFile, &MainCommandSet::openFile);
    connect(m_sheets, &QComboBox::activated, this, [this](int i) {
        if (m_ws.commands.chooseSheet)
            m_ws.commands.chooseSheet(i);
    });
    bind(m_panels->photoFolder, &MainCommandSet::choosePhotoFolder);
    bind(m_panels->connectDb, &MainCommandSet::connectDatabase);
    bind(m_panels->editConnection, &MainCommandSet::changeConnectionParameters);
    bind(m_panels->checkService, &MainCommandSet::checkService);
    bind(m_panels->absentFromList, &MainCommandSet::absentFromList);
    bind(m_panels->attendance, &MainCommandSet::attendanceAnalysis);
    bind(m_panels->structure, &MainCommandSet::groupStructure);
    bind(m_panels->departments, &MainCommandSet::departmentAnalysis);
    bind(m_panels->dismissal, &MainCommandSet::dismissalAnalysis);
    bind(m_panels->rightsByList, &MainCommandSet::rightsByList);
    bind(m_panels->photoExport, &MainCommandSet::exportPhotos);
    bind(m_panels->photoExportListed, &MainCommandSet::exportListedPhotos);
    bind(m_panels->photoImportListed, &MainCommandSet::importListedPhotos);
    bind(m_panels->photoImportById, &MainCommandSet::importPhotosById);
    for (QAbstractButton* b : m_unbuilt)
        b->setEnabled(false);
    connect(m_panels->photoMode, &QComboBox::currentIndexChanged, this,
            [this] { applyPhotoModeState(); });
}

void TForm1::startUp(const QStringList& arguments, bool showWindow) {
    // The final "&" of the separator label is shown, not taken as an accelerator marker.
    m_panels->separatorLabel->setText(m_panels->separatorLabel->text() + u'&');
    m_panels->separatorLabel->setBuddy(m_panels->photoMode);

    StartSequence::creationStep(m_ws, arguments);
    refreshFromCore();
    tableReloaded();
    m_placements->place(this, kPreferredSize);
    if (showWindow)
        show();
    m_startTimer->start();
}

QList<QWidget*> TForm1::secondaryWindows() const {
    return {m_form2.get(), m_form3.get(),   m_form4.get(),
            m_form5.get(), m_preview.get(), m_journal.get()};
}

void TForm1::raiseToFront() {
    // raise() alone does not restore a minimized window.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TForm1::closeMainWindow() {
    m_closeByCommand = true; // an unattended run ends from inside its command
    // close() ends the event loop only through the closing of a last visible window, which a run
    // without a shown window does not have; quit ends it in either case.
    close();
    QCoreApplication::quit();
}

void TForm1::refreshFromCore() {
    m_binder.refresh();
    applyLockState();
    applyPhotoModeState();
}

void TForm1::showCandidateWindow(bool modal) {
    m_form2->showCandidates(modal);
}

void TForm1::showRightsWindow() {
    m_form5->showRights();
}

// exec returns when the window is closed, so the command that asked for it waits until then. The
// department window works the same way.
void TForm1::showStructureWindow() {
    m_form3->exec();
}

void TForm1::showDepartmentWindow() {
    m_form4->exec();
}

void TForm1::showPreviewWindow() {
    m_preview->showPreview();
}

void TForm1::tableReloaded() {
    {
        // Refilling the list changes its current index several times; blocked, none of these
        // changes reaches a listener as a choice of sheet.
        const QSignalBlocker block(m_sheets);
        m_sheets->clear();
        for (const QString& name : m_ws.sheets.names)
            m_sheets->addItem(name, u"0"_s);
        m_sheets->setCurrentIndex(m_ws.sheets.current);
        m_sheets->setEnabled(m_ws.sheets.enabled && !m_ws.runActive());
    }
    // The order matters: the drop-downs open on cells of the reloaded model, and fitColumns
    // measures those drop-downs.
    m_model->reload();
    m_grid->openMappingEditors();
    fitColumns();
    m_grid->scrollToOrigin();
}

void TForm1::tableRowsChanged(int first, int last) {
    m_model->rowsChanged(first, last);
    // Row 0 is the mapping row with its open drop-downs. A change of rows 5 to 9 leaves them
    // alone; one that starts at 0 opens them again.
    if (first == 0)
        m_grid->openMappingEditors();
}

void TForm1::fitColumns() {
    // Content width plus a margin of 5 pixels; never narrower than the mapping drop-down.
    m_grid->resizeColumnsToContents();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        // A content width of 60 gives 65, but a drop-down that wants 120 raises it to 120. A cell
        // without an editor keeps the 65.
        int w = m_grid->columnWidth(c) + 5;
        if (QWidget* editor = m_grid->indexWidget(m_model->index(0, c)))
            w = std::max(w, editor->sizeHint().width());
        m_grid->setColumnWidth(c, w);
    }
    // Rows and columns holding a picture open up to its displayed size.
    m_ws.table.forEachPicture([this](int c, int r, const CellPicture& p) {
        if (!p.size.isValid())
            return;
        // Only ever enlarges: a picture 100 high opens a row of 24 to 104, and a smaller picture
        // in the same row does not shrink it again. Pictures without a valid size were skipped
        // above.
        if (m_grid->rowHeight(r) < p.size.height() + 4)
            m_grid->setRowHeight(r, p.size.height() + 4);
        if (m_grid->columnWidth(c) < p.size.width() + 8)
            m_grid->setColumnWidth(c, p.size.width() + 8);
    });
}

void TForm1::applyLockState() {
    const LockState& l = m_ws.lock;
    // While a run goes on nothing may change the table, the mapping, the options or the
    // connection: only "Остановить перенос" stays, and the grid still scrolls.
    const bool running = m_ws.runActive();
    m_panels->bar->setEnabled(l.sideBarEnabled && !running);
    m_panels->connection->setVisible(l.connectionPanelVisible);
    m_panels->import->setVisible(l.importPanelVisible);
    m_panels->analysis->setVisible(l.analysisPanelVisible);
    m_panels->server->setVisible(l.serverPanelVisible);
    m_grid->setEnabled(l.tableEnabled);
    m_grid->setReadOnly(running);
    m_import->setEnabled(l.importEnabled && !running && !m_unbuilt.contains(m_import));
    m_previewButton->setEnabled(l.importEnabled && !running &&
                                !m_unbuilt.contains(m_previewButton));
    m_stop->setEnabled(l.stopEnabled);
    m_journalButton->setEnabled(l.importEnabled);
    m_escape->setEnabled(running && l.stopEnabled);
    m_exit->setEnabled(!running);
    m_openFile->setEnabled(!running && !m_unbuilt.contains(m_openFile));
    m_sheets->setEnabled(m_ws.sheets.enabled && !running);
    m_headerRows->setEnabled(!running);
    if (!running && m_closeAfterRun) {
        m_closeAfterRun = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TForm1::applyPhotoModeState() {
    m_panels->photoMask->setEnabled(
        OptionLists::photoModeUsesMask(m_ws.options.ConditionalFotoRules));
    // The folder button runs a command, so it needs both a suitable mode and a command that
    // exists; the mask is plain text and depends on the mode alone.
    m_panels->photoFolder->setEnabled(
        OptionLists::photoModeUsesFolder(m_ws.options.ConditionalFotoRules) &&
        !m_unbuilt.contains(m_panels->photoFolder));
}

void TForm1::setBusy(bool busy) {
    // Override cursors form a stack, and each one set needs its own restore. Ignoring repeats
    // keeps one on it: after true, true, false the normal cursor is back.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool TForm1::stopConfirmed() {
    const QString question = u"Остановить выполнение?"_s;
    if (m_ws.dialogs().confirm(windowTitle(), question, DefaultButton::No))
        return true;
    m_ws.log.add(OperationLog::declinedLine(question));
    return false;
}

void TForm1::openGuide() {
    // The guide opens in the system's viewer of its kind (a browser for the HTML form).
    const QString path = AppPaths::guideFile();
    if (path.isEmpty()) {
        m_ws.dialogs().showError(u"Руководство оператора не найдено в папке "_s +
                                 QDir::toNativeSeparators(AppPaths::executableDir()));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        m_ws.dialogs().showError(u"Не удалось открыть руководство оператора "_s +
                                 QDir::toNativeSeparators(path));
}

void TForm1::escapePressed() {
    // An open cell editor takes Esc as a revert, as outside a run; the mapping row's
    // persistent drop-downs are no such editor.
    for (QWidget* w = QApplication::focusWidget(); w && w->parentWidget(); w = w->parentWidget()) {
        // A cell editor sits directly on the viewport, and the viewport on the view. Focus may be
        // deeper, such as in the line edit inside a spin box, so the loop climbs until it meets
        // that arrangement.
        auto* view = qobject_cast<QAbstractItemView*>(w->parentWidget()->parentWidget());
        if (!view || w->parentWidget() != view->viewport())
            continue;
        // The cell is found from the middle of the editor. If its editor is persistent, the search
        // ends and Esc counts as a request to stop.
        const QModelIndex index = view->indexAt(w->geometry().center());
        if (index.isValid() && !view->isPersistentEditorOpen(index)) {
            // Asks the view to drop the editor together with what was typed. The return makes this
            // one Esc a revert only, without the question about stopping.
            Q_EMIT view->itemDelegateForIndex(index)->closeEditor(
                w, QAbstractItemDelegate::RevertModelCache);
            return;
        }
        break;
    }
    // Tested left to right, so the question appears only while a run is active and the command is
    // called only after a yes.
    if (m_ws.runActive() && stopConfirmed() && m_ws.commands.stopTransfer)
        m_ws.commands.stopTransfer();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (m_ws.runActive() && !m_closeByCommand) {
        // The close box during a run asks first; stopped, the window closes once the run
        // has ended.
        if (!m_closeAfterRun && stopConfirmed()) {
            m_ws.state.StopRequested = true;
            m_closeAfterRun = true;
        }
        event->ignore();
        return;
    }
    if (!m_closed) {
        m_closed = true;
        m_startTimer->stop();
        // Where the windows are now: saving the settings keeps it.
        m_placements->note(this);
        for (const QWidget* w : secondaryWindows())
            m_placements->note(w);
        MainCommands::closeSequence(m_ws);
    }
    event->accept();
}
