#include "support/MainWindowHarness.h"

#include "shell/AppPaths.h"
#include "support/Windows1251.h"
#include "windows/TForm1.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

MainWindowHarness::MainWindowHarness(const QString& settings, const QStringList& arguments,
                                     Start start) {
    AppPaths::setExecutableDir(m_folder.path());
    // The window's long loops let events run before every row, so that a test acts
    // mid-run as a click would (read once per process).
    if (qEnvironmentVariableIsEmpty("KX_LOOP_FRAME_MS"))
        qputenv("KX_LOOP_FRAME_MS", "0");
    if (!settings.isEmpty())
        m_folder.write(u"DoziVuvaviRevav.ini"_s,
                       Windows1251::encode(u"[settings]\r\n"_s + settings));
    m_form = std::make_unique<TForm1>();
    m_form->startUp(QStringList{u"kximport"_s} + arguments, true);
    if (start == Start::Skip)
        if (auto* timer = m_form->findChild<QTimer*>(u"StartTimer"_s))
            timer->stop();
}

MainWindowHarness::~MainWindowHarness() {
    m_form.reset();
    AppPaths::setExecutableDir({});
}

QWidget* MainWindowHarness::formWidget() const {
    return m_form.get();
}

QStringList MainWindowHarness::captions() const {
    QStringList out;
    for (const QAbstractButton* b : m_form->findChildren<QAbstractButton*>())
        out.append(b->text());
    for (const QLabel* l : m_form->findChildren<QLabel*>())
        out.append(l->text());
    return out;
}
