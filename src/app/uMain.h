#pragma once

// The main window: the MDI frame with the menus, picture buttons and status bar; the start of
// the working day on its first show, the operator's rights, the status clock of the business
// date, the change of operator and the close sequence.
//
// Every menu entry is one QAction, named after its entry (NBookSet, NBorrow, ...). The same
// action serves the menu item, its shortcut key and the picture buttons that open the same
// window, so a disabled entry cannot be reached by any of them. An entry is enabled only when
// something opens it (an opener, see RegisterOpener) and, if a right guards it, the operator
// holds that right.

#include "uHelpTopics.h"
#include "uSession.h"

#include <QDate>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class TVXXPMenu;
class TVxHint;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class tVXGifButton;

// One right (UserModule.ModuleId) and the entries it guards: actions and sub-menus of the main
// window, by object name. Entries in no row need no right.
struct TRightEntries {
    int moduleId;
    QStringList names;
};
// The rights table of the main window.
const QList<TRightEntries>& MainWindowRights();

// Where a new MDI child of `window` size goes in a client area of `client` size:
// left = (client width - width) / 2, top = (client height - height) / topDivisor, both rounded
// toward zero. New windows use a top divisor of 4, the overdue lists at start-up 2.
QPoint MdiChildPosition(const QSize& client, const QSize& window, int topDivisor);

// The status clock: "今天是 2024年5月5日  星期日".
QString ClockText(const QDate& date);

class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget* parent = nullptr);
    ~TFrmMain() override;

    // ---- Openers ----------------------------------------------------------------------------
    // The names an opener may be registered under: every menu entry, the screen-lock action
    // AtLockSystem, and the overdue lists opened at start-up, "BookExceedList" and
    // "MagzExceedList".
    QStringList OpenerNames() const;
    // Makes `opener` what the entry (or start-up list) `name` runs, and enables the entry as
    // far as its right allows. False for a name that is not one of OpenerNames().
    bool RegisterOpener(const QString& name, std::function<void()> opener);
    // Registers an opener that shows the MDI child of class T (see OpenMdiChild). The window
    // keeps the entry that opened it: a change of operator closes it when the new operator
    // lacks the entry's right.
    template <class T>
    bool RegisterMdiChild(const QString& name)
    {
        return RegisterOpener(name, [this] { OpenMdiChild<T>(); });
    }
    bool HasOpener(const QString& name) const { return m_openers.contains(name); }
    // Runs the opener of `name`; nothing when there is none or its entry is disabled.
    void RunOpener(const QString& name);

    // What runs after the exit question was answered Yes, for a database on this computer
    // only: the backup offer and the compaction of the database.
    void SetExitMaintenance(std::function<void()> maintenance) { m_exitMaintenance = std::move(maintenance); }

    // ---- MDI children -----------------------------------------------------------------------
    // Shows the open MDI child of class T (or of a class derived from it) and brings it to the
    // front, or creates one with `create` and places it. Returns the window. Its frame closes
    // with it however it closes; a new window remembers the entry whose opener runs.
    template <class T>
    T* OpenMdiChild(std::function<T*()> create = [] { return new T; })
    {
        QWidget* w = OpenMdiChild([](const QWidget* child) { return dynamic_cast<const T*>(child) != nullptr; },
                                  [&create]() -> QWidget* { return create(); });
        return dynamic_cast<T*>(w);
    }
    QWidget* OpenMdiChild(const std::function<bool(const QWidget*)>& isOfClass,
                          const std::function<QWidget*()>& create);
    // Closes every working window, each asked about unsaved work first; false, with every
    // window still open, when one keeps its work.
    bool CloseWorkingWindows() { return closeMdiChildren(openFrames()) == nullptr; }
    // The MDI frame of a child window; null when it is not one.
    QMdiSubWindow* MdiFrameOf(const QWidget* child) const;
    // The entry that opened a child window; empty when none did.
    QString MdiEntryOf(const QWidget* child) const;

    // ---- Steps of a run ----------------------------------------------------------------------
    // The first show: the start of the working day, the rights, the overdue lists, the status
    // texts and the clock.
    void InitForm();
    // Applies the operator's granted rights to the entries, starting from none.
    void ApplyUserRights();
    // "更换操作员": a new login; Cancel keeps the operator. The working windows the new operator
    // has no right to close (each asked about unsaved work); when one keeps its work, the
    // change is refused and the previous operator stays.
    void NChangeOperatorClick();
    // The status clock (Timer1).
    void Timer1Timer();
    // Esc does nothing on the main window. True when it used the key.
    bool FormKeyDown(QKeyEvent* event);

    // The session of the run: the business date, the operator and the library's parameters.
    // The main window owns it and installs it as the windows' session (AppSession) while it
    // exists; the start of the day, the change of operator and the dialogs that change it
    // update it.
    TSession& Session() { return m_session; }

    // The menu entry or sub-menu action `name`; null when there is none.
    QAction* Entry(const QString& name) const;
    // Text of status panel 0..2.
    QString PanelText(int panel) const;

    // The folder of help/ and ConSQL.ini; the program's folder unless set otherwise.
    QString ProgramFolder;
    // Whether the first show runs InitForm. Off for a caller that runs the steps itself.
    bool StartDayOnFirstShow = true;

    QMdiArea* MdiClient;
    QStatusBar* StatusBar1;
    QLabel* StatusPanels[3];
    QTimer* Timer1;
    QToolBar* ToolBar1;     // the picture buttons
    QMenu* PopupMenu1;      // day lists of books
    QMenu* PopupMenu2;      // rankings of books
    QMenu* NQrystat;
    QMenu* NDayCheck;
    QMenu* NQryStat1;
    QMenu* NDayCheck1;
    QAction* NChkMenu;
    tVXGifButton* GbtDayCheck;
    TVXXPMenu* XPMenu;      // the XP-style menus
    TVxHint* VxHint;        // the flat hint window

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildMenus();
    void buildButtons();
    void buildStatusBar();
    void registerOwnEntries();
    QAction* addEntry(QMenu* menu, const QString& caption, const QString& name, const QKeySequence& key = {});
    QMenu* addSubMenu(QMenu* menu, const QString& caption, const QString& name);
    // A picture button running an entry; `caption` names a button that runs no entry.
    tVXGifButton* addButton(const QString& name, const QString& entry, const QIcon& icon, Qt::ToolButtonStyle style,
                            const QString& caption = {});
    void updateEntries();
    bool rightAllows(const QString& name) const;
    bool rightAllows(const QString& name, const QSet<int>& granted) const;
    // The rights an operator holds (throws EDbError).
    QSet<int> readGrantedRights(const QString& operatorCode) const;
    // The close sequence; true when the program is to end.
    bool FormClose();
    // The frames of the open working windows, oldest first.
    QList<QMdiSubWindow*> openFrames() const;
    // Asks every window of `frames` about unsaved work, then closes them all. Returns the
    // window that refused, with the windows still open; null when all closed.
    QWidget* closeMdiChildren(const QList<QMdiSubWindow*>& frames);

    void ShowHelp();
    QString helpFolder() const;
    void ShowShortCut();
    void OpenAddress(const QString& key, THelpTopic localPage);
    void centreStartupChild(QMdiSubWindow* child);

    TSession m_session;
    QHash<QString, QAction*> m_entries;        // menu entries and own actions by name
    QHash<QString, QMenu*> m_subMenus;         // rights-bound sub-menus by name
    QHash<QString, int> m_rightOf;             // entry name -> ModuleId
    QHash<QString, std::function<void()>> m_openers;
    QSet<int> m_granted;                       // rights the operator holds
    std::function<void()> m_exitMaintenance;
    QPointer<QMdiSubWindow> m_lastOpened;      // the child the last OpenMdiChild showed
    QString m_runningEntry;                    // the entry whose opener runs
    bool m_started = false;
    bool m_ending = false;
};

// The main window of the run; null before it exists.
extern TFrmMain* FrmMain;
