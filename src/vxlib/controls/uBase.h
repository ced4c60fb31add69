#pragma once

// The library's root form and the routines around it: the form localiser and the code-set
// conversion of texts, the input code mode switch, and the library's INI and path helpers.
//
// The settings module these pieces read (the conversion table, the input code mode, the line
// and label colours) is not part of this program; TLibSettings stands in for it. Until a caller
// installs one, no table converts and the steps that read colours are not taken.

#include "uHelpTopics.h"
#include "uIniFile.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QVariant>
#include <QDialog>

#include <functional>
#include <stdexcept>

// The display-language value of the library: 2 converts the captions of the restyled controls,
// 3 the texts of forms and messages. 0 unless set.
int DisplayLanguage();
void SetDisplayLanguage(int value);

// The library settings the localiser, the mode switch and the input form read.
class TDbConnection;

struct TLibSettings {
    QByteArray Gb2Big;          // conversion table: 2-byte entries from the character A1A1 on
    int InputCodeMode = 0;      // 0 pinyin, 1 wubi, 2 five-stroke, 3 standard (the name itself)
    QColor LineColor;
    QColor LabelColor;
    TDbConnection* SysDBConnection = nullptr;      // the input form's parts list
    TDbConnection* BusinessConnection = nullptr;   // its clients, suppliers and services
};
// The installed settings; null when there are none.
TLibSettings* LibSettings();
void SetLibSettings(TLibSettings* settings);

// ConvertText(text) when DisplayLanguage is 3, else the text unchanged.
QString LocalizeText(const QString& text);
// The text through the installed conversion table: encoded as GB18030, its double-byte
// characters converted, decoded as Big5. Without a table the text is unchanged.
QString ConvertText(const QString& text);
// Walks `text` byte by byte: a byte up to A0 (hex) is copied; a higher byte leads a double-byte
// character whose table entry (up to its first zero byte) is written instead. A lead byte at the
// end of the text, or an entry beyond the end of the table, is copied as it stands.
QByteArray ConvertDBCSText(const QByteArray& table, const QByteArray& text);

// Converts the texts of a form: its title, then every child in creation order (labels, check
// boxes, buttons and panels, group boxes, tab pages, the outlook bar's panels and buttons, menu
// entries). The steps that take colours from the settings run only when settings are installed.
void LocalizeForm(QWidget* form);
// A step of LocalizeForm for a kind of control of a higher library (the grids): true when it
// took the object. Steps are tried in the order they were added, after the built-in kinds.
using TLocalizeStep = std::function<bool(QObject* object)>;
void AddLocalizeStep(TLocalizeStep step);

// The next input code mode (0 → 1 → 2 → 3 → 0); the main window's "BtnIme" button, when it is
// a TVxButton, shows the new mode's name. Without settings nothing changes.
void CycleImeMode(QWidget* mainForm);
// The application's main window: the first top-level main window; null when there is none.
QWidget* LibMainForm();
// "拼音", "五笔", "五笔划" or "标准".
QString ImeModeCaption(int mode);

// A text that does not convert to the type asked for.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An INI value typed by its default: the text is cut before the first '#' or '*' and trimmed,
// then converted to the type of `defaultValue` (integer, floating-point, date-time, Boolean =
// the integer 1, else text). An empty or missing value gives the default itself. A text that
// does not convert throws EConvertError. (Addresses, where '#' is no comment, are read with the
// plain reader of uIniFile.h.)
QVariant ReadIniValue(const QString& fileName, const QString& section, const QString& key,
                      const QVariant& defaultValue);
// The program's folder (with its trailing separator) followed by `name`.
QString AppFilePath(const QString& name);
// The text unchanged.
QString CopyString(const QString& text);

// The library's root form: Esc closes it, F1 shows its help page; showing it runs InitForm,
// LocalizeForm, InitData.
class TFrmBase : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBase(QWidget* parent = nullptr);

    virtual void InitForm() {}
    virtual void InitData() {}

    THelpTopic HelpTopic = THelpTopic::None;   // the help page of the window

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Esc closes the form, F1 shows HelpTopic; true when the key was used. The form sees keys
    // before its controls.
    virtual bool FormKeyDown(QKeyEvent* event);
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_loaded = false;
};
