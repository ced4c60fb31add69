#pragma once

// The root of the program's own windows. A window sets itself up in InitForm, which runs on
// every show; Esc closes it from the controls that carry its key handler (AttachKeyHandler),
// and from the window itself when no control has the focus. A window may name a Cancel
// button, which Esc then presses wherever the focus is.

#include <QAbstractButton>
#include <QColor>
#include <QDialog>
#include <QFont>
#include <QPointer>

#include "uVXForms.h"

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

    // Lets `control` pass its keys to FormKeyDown first (Esc then closes the window).
    void AttachKeyHandler(QWidget* control);
    // The button Esc presses, wherever the focus is; null for none.
    void setCancelButton(QAbstractButton* button);
    QAbstractButton* cancelButton() const { return m_cancelButton; }

    // A read-only box of this window that passes its keys to FormKeyDown.
    QLineEdit* NewReadOnlyBox(const char* name);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class TKeyFilter;
    TKeyFilter* m_keyFilter = nullptr;
    QPointer<QAbstractButton> m_cancelButton;
};
