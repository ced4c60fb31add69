#pragma once

// The root of the program's own windows. A window sets itself up in InitForm, which runs on
// every show; Esc closes it from the controls that carry its key handler (AttachKeyHandler),
// and from the window itself when no control has the focus. A window may name a Cancel
// button, which Esc then presses wherever the focus is. A window names its help page in
// HelpTopic; F1 shows it wherever the focus is, also inside the main window, whose own F1
// shows the contents.
//
// Handlers run inside one guard (RunGuarded): the window's events, its event filter, the key
// handler of its controls and the signals it connects with ConnectGuarded. A database error
// raised while the operator works thus ends in the error box and leaves the window as it was;
// it never crosses Qt's event loop. TApplication catches what a handler outside the windows
// lets through.

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QFont>
#include <QPointer>

class QHBoxLayout;
class QPushButton;

#include <functional>
#include <type_traits>

#include "uHelpTopics.h"
#include "uMessages.h"   // windows speak through the message routines
#include "uSearchText.h"
#include "uVXForms.h"
#include "uVXGuard.h"

class QKeyEvent;
class QLineEdit;

// The form font "宋体" 9 pt; "宋体" is mapped to an installed CJK font.
QFont FormFont();
// Maps "宋体" (and SimSun) to the CJK fonts the program may find installed. Idempotent.
void InstallFontSubstitutes();
// The root look of a window that cannot derive from TFrmBaseD (the main window): the form font.
void ApplyFormLook(QWidget* window);

class TFrmBaseD : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBaseD(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // Per-window set-up, run on every show. The base does nothing; overrides call it first.
    // Abort() in it ends the show handling silently and leaves the window open.
    virtual void InitForm();
    // The show handler: runs InitForm. Overrides call it first.
    virtual void FormShow();
    // The key handler: Esc closes the window. Returns true when it used the key.
    virtual bool FormKeyDown(QKeyEvent* event);

    // May the window close now? A window with unsaved work asks here; the base has nothing to
    // ask. The close handling asks it, unless the closer did already (CloseQueried).
    virtual bool CloseQuery();
    // The next close does not ask CloseQuery again: a closer that asks several windows before
    // closing any (the main window) has had its answer.
    void CloseQueried() { m_closeQueried = true; }

    // Lets `control` pass its keys to FormKeyDown first (Esc then closes the window).
    void AttachKeyHandler(QWidget* control);
    // The button Esc presses, wherever the focus is; null for none.
    void setCancelButton(QAbstractButton* button);
    QAbstractButton* cancelButton() const { return m_cancelButton; }
    // The button F1 presses (shown or not), wherever the focus is; null for none. Without one
    // F1 shows HelpTopic.
    void setHelpButton(QAbstractButton* button) { m_helpButton = button; }

    THelpTopic HelpTopic = THelpTopic::None;   // the help page of the window
    // Enter that no control used moves to the next control; it never presses a default button,
    // so an input dialog cannot save by accident.
    void setEnterMovesOn(bool on) { m_enterMovesOn = on; }

    // A read-only box of this window that passes its keys to FormKeyDown.
    QLineEdit* NewReadOnlyBox(const char* name);
    // The 确定 and 取消 buttons of a small dialog (objects BtOk and BtCancel), right-aligned in
    // the row returned; 取消 is the button Esc presses.
    QHBoxLayout* NewOkCancelRow(QPushButton** ok, QPushButton** cancel);

    // Before a save or a search takes the text of the boxes under `area` (a panel, or one box):
    // a box holding text the database cannot store (a NUL character pasted in) is refused with
    // a message naming it, the focus goes into it and the result is false; nothing has been run.
    bool CheckInputText(QWidget* area);

    // A box whose text the window saves into `column` of `table` (a table of the library's
    // schema, uSchema.h).
    struct TColumnBox {
        QWidget* box;
        QString table;
        QString column;
    };
    // The boxes whose text the window saves into columns, any kind of column; none in the base.
    // A window that saves what is typed lists its boxes here, so that CheckColumnWidths holds
    // each text to its column's width as the schema declares it.
    virtual QList<TColumnBox> ColumnBoxes() const;
    // Before a save: the first of ColumnBoxes, in tab order, whose text, trimmed, is longer than
    // its column takes is refused naming the box and the limit ("输入的作者超过30个字符！",
    // TSearchText::EntryRefusal); the focus goes into it and the result is false; nothing has
    // been run. A column without a width (a memo, a number) takes any text here.
    bool CheckColumnWidths();

    // Before a search: a refusal of its boxes' texts (a rule's, TSearchText) is said naming the
    // box by its caption ("输入的读者编号超过20个字符！"), and the focus goes back into the box,
    // its text selected. `boxes` are the boxes whose texts the rule was given, in its order (null
    // for one the window does not have). True when the search was refused.
    bool RefuseSearch(const TSearchText::TRefusal& refusal, const QList<QWidget*>& boxes);

    // Connects `signal` of `sender` to a handler of this window that runs inside the guard.
    // The handler is a member function of the window or any callable; signal arguments it does
    // not take are dropped.
    template <class Sender, class Signal, class Slot>
    QMetaObject::Connection ConnectGuarded(const Sender* sender, Signal signal, Slot slot)
    {
        return connect(sender, signal, this, [this, slot](const auto&... args) {
            RunGuarded([&] { invokeHandler(slot, args...); });
        });
    }

protected:
    // Every event of the window runs inside the guard. A close that failed is refused.
    bool event(QEvent* event) override;
    // Objects that have the window as their event filter: FormEventFilter, inside the guard.
    // A key press whose handler failed counts as used.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The event filter of a window; the base lets every event through. Windows override this,
    // not eventFilter, so that their filter runs inside the guard.
    virtual bool FormEventFilter(QObject* watched, QEvent* event);
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // F1 shows the window's help (its help button, else its page); false when it has none.
    bool showHelpKey(const QKeyEvent* event);
    // A box refused: its page of tabs shown, the focus in it, its text selected.
    void focusRefused(QWidget* box);

    template <class T>
    struct TMemberOf;
    template <class R, class C, class... A>
    struct TMemberOf<R (C::*)(A...)> {
        using type = C;
    };
    template <class R, class C, class... A>
    struct TMemberOf<R (C::*)(A...) const> {
        using type = const C;
    };
    template <class Slot, class... Args>
    void invokeHandler(const Slot& slot, const Args&... args)
    {
        if constexpr (std::is_member_function_pointer_v<Slot>) {
            auto* self = static_cast<typename TMemberOf<Slot>::type*>(this);
            if constexpr (std::is_invocable_v<Slot, decltype(self), const Args&...>)
                (self->*slot)(args...);
            else
                (self->*slot)();
        } else if constexpr (std::is_invocable_v<const Slot&, const Args&...>) {
            slot(args...);
        } else {
            slot();
        }
    }

    class TKeyFilter;
    TKeyFilter* m_keyFilter = nullptr;
    QPointer<QAbstractButton> m_cancelButton;
    QPointer<QAbstractButton> m_helpButton;
    bool m_enterMovesOn = false;
    bool m_closeQueried = false;
};
