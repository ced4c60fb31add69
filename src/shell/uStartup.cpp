/*
 * Draws the splash picture and the program icon with QPainter, and shows the splash window for a
 * set time while user input waits. Installs Qt's Chinese translations. Runs two start-up stages.
 * OpenRunDatabase opens the database, creating the progress box on the first upgrade callback and
 * dropping it before any message is shown. RunStartOfDay logs in, confirms the business date, and
 * loads the operator's name and the library parameters into the session; if any of this fails, it
 * ends the application.
 */
#include "uStartup.h"

#include "uBaseD.h"
#include "uDMData.h"
#include "uLogin.h"
#include "uMessages.h"
#include "uMsgSeam.h"
#include "uPublic.h"
#include "uShowProcMess.h"
#include "uSysDate.h"
#include "uSysParams.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>

#include <memory>

namespace {
const QColor kGold(232, 196, 110);

// An open book, drawn into `r`.
void drawBook(QPainter& p, const QRectF& r, const QColor& colour)
{
    // The pen width scales with the box: 100 wide gives 2.5, and 44 wide gives 1.1. Each page runs
    // from the spine's top out to the outer edge, down that edge and back to the spine's foot,
    // mirrored by side. The spine line drawn afterwards joins both pages.
    p.setPen(QPen(colour, r.width() / 40.0));
    p.setBrush(Qt::NoBrush);
    const qreal mid = r.center().x();
    for (int side : {-1, 1}) {
        QPainterPath page;
        page.moveTo(mid, r.top() + r.height() * 0.15);
        page.quadTo(mid + side * r.width() * 0.25, r.top(), mid + side * r.width() * 0.48, r.top() + r.height() * 0.1);
        page.lineTo(mid + side * r.width() * 0.48, r.bottom() - r.height() * 0.1);
        page.quadTo(mid + side * r.width() * 0.25, r.bottom() - r.height() * 0.2, mid, r.bottom());
        p.drawPath(page);
    }
    p.drawLine(QPointF(mid, r.top() + r.height() * 0.15), QPointF(mid, r.bottom()));
}

// The progress box's text before step `done` (from 0) of an upgrade of `steps`, and once all
// are done.
QString upgradeProgressText(int done, int steps)
{
    // Example: with 3 steps, done 0 gives "step 1 of 3", done 2 gives "step 3 of 3", and done 3
    // gives the finished text.
    if (done >= steps)
        return QStringLiteral("数据库升级完成，正在打开... ...");
    return QStringLiteral("正在升级数据库（第%1步，共%2步），请稍候... ...").arg(done + 1).arg(steps);
}
} // namespace

bool InstallQtTranslations(const QString& folder)
{
    // The fixed object name is how a later call finds this translator to replace it.
    static const QString kName = QStringLiteral("QtTranslations");
    // The application owns the translator; deleting one takes it off the application.
    delete QCoreApplication::instance()->findChild<QTranslator*>(kName, Qt::FindDirectChildrenOnly);
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    auto* translator = new QTranslator(QCoreApplication::instance());
    translator->setObjectName(kName);
    // Both load and install must succeed. On either failure the new translator is deleted, and the
    // earlier one is already gone, so none is left installed.
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), from) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

QPixmap StartupPicture()
{
    // On the 520x300 black canvas, the book spans x 210..310, the title sits in the band 140..200
    // and the waiting line in 220..250; all of them are centred across the full width.
    QPixmap pm(520, 300);
    pm.fill(Qt::black);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    drawBook(p, QRectF(210, 40, 100, 80), kGold);
    QFont title = FormFont();
    title.setPointSize(22);
    title.setBold(true);
    p.setFont(title);
    p.setPen(kGold);
    p.drawText(QRect(0, 140, 520, 60), Qt::AlignCenter, kAppTitle);
    QFont line = FormFont();
    line.setPointSize(10);
    p.setFont(line);
    p.setPen(QColor(200, 200, 200));
    p.drawText(QRect(0, 220, 520, 30), Qt::AlignCenter, QStringLiteral("正在启动，请稍候……"));
    return pm;
}

QIcon AppIcon()
{
    // Transparent outside the rounded square, so the icon's corners show whatever lies behind
    // them.
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(30, 60, 120));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    drawBook(p, QRectF(10, 14, 44, 36), kGold);
    return QIcon(pm);
}

TFrmStartup::TFrmStartup(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmStartup"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    Image1 = new QLabel(this);
    Image1->setPixmap(StartupPicture());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image1);
    adjustSize();
}

void TFrmStartup::ShowFor(int ms)
{
    // Centred on the primary screen's available area. With no screen, the window stays where it
    // is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    // Paints at once, before the local loop starts, so the picture is visible for the whole wait.
    repaint();
    QEventLoop loop;
    // A negative duration becomes 0. The local loop still runs once, and user input is held back
    // until after the window hides.
    QTimer::singleShot(std::max(ms, 0), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    hide();
}

int SplashDuration()
{
    bool ok = false;
    // Example: ' 500 ' gives 500, while 'abc' or '-1' falls back to 2000.
    const int ms = qEnvironmentVariable("ZERDO_SPLASH_MS").trimmed().toInt(&ok);
    return ok && ms >= 0 ? ms : 2000;
}

bool OpenRunDatabase(TDMData& dm, const QString& programFolder)
{
    QString error;
    QString warning;
    bool opened = false;
    {
        // An earlier library is upgraded before anything reads it, which may take minutes: the
        // progress box says so, a step at a time.
        std::unique_ptr<TFrmShowProcMess> box;
        // The callback creates the box only on its first call, so opening a database that needs no
        // upgrade never shows it. The box is destroyed at the end of this block, so it is gone
        // before any warning or error appears.
        opened = dm.DataModuleCreate(programFolder, &error, &warning, [&box](int done, int steps) {
            if (!box) {
                box = std::make_unique<TFrmShowProcMess>();
                box->show();
            }
            // Example: 2 of 5 steps done gives 40%. With no steps the bar shows 100, which also
            // avoids dividing by zero.
            box->SetProgress(upgradeProgressText(done, steps), steps > 0 ? done * 100 / steps : 100);
        });
    }
    // The settings warning is shown even when the database opened, and always before the error
    // message.
    if (!warning.isEmpty())
        MsgBox(warning, kAppTitle, TMsgIcon::Warning, mbOk, mbOk, mbOk);
    if (!opened)
        ShowError(error);
    return opened;
}

bool RunStartOfDay(QWidget* mainWindow, TSession* session)
{
    // An empty code means the login was cancelled; the application is ended and nothing is read.
    const QString code = ExecuteLogin(&session->loginPassword);
    if (code.isEmpty()) {
        TerminateApplication();
        return false;
    }
    session->operatorCode = code;
    session->businessDate = ConfirmBusinessDate();
    try {
        session->operatorName = ReadOperatorName(Db(), code);
        // Either read can throw EDbError. The session may then hold the code and date but not the
        // name or parameters, and the run is ended.
        session->params = LoadSystemParameters(Db());
    } catch (const EDbError& e) {
        // Without its parameters the run cannot go on.
        ShowError(e.message());
        TerminateApplication(1);
        return false;
    }
    // The caption becomes the library name from AcctInfo.
    mainWindow->setWindowTitle(session->params.corpName);
    return true;
}
