/*
 * Shows message boxes through RctMessage, and writes a picked value into a field the way typing
 * would: the record goes into edit mode, the field is set, then its set-text handler runs. It also
 * keeps window geometry per section in an ini file. That file is ConnectSQL.ini beside the program
 * until SetWindowPositionFile names another. Reading and saving both ask WindowPositionFile each
 * time, so a path set earlier applies to every later call.
 */
#include "uBillForms.h"

#include "uBase.h"
#include "uDataSet.h"
#include "uIniFile.h"
#include "uMsgSeam.h"
#include "uSaveFile.h"
#include "uVXADODB.h"
#include "uVXRctGrid.h"
#include "uVXRctStr.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// A function-local static, so the override exists on first use; while it is empty the default file
// is used.
QString& positionFile()
{
    static QString path;
    return path;
}

} // namespace

void BillMessage(const QString& text)
{
    RctMessage(text, TMsgIcon::Information, mbOk, mbOk, mbOk);
}

void BillError(const QString& text)
{
    RctMessage(text, TMsgIcon::Error, mbOk, mbOk, mbOk);
}

bool BillAskYesNo(const QString& text)
{
    return RctMessage(text, TMsgIcon::Question, mbYes | mbNo, mbYes, mbNo) == mbYes;
}

void EditFieldRecord(TField* field)
{
    TDataSet* ds = field->DataSet();
    // Edit is called only outside edit and insert, so a freshly appended record stays in insert
    // mode.
    if (ds->State() != dsEdit && ds->State() != dsInsert)
        ds->Edit();
}

void WritePickedText(TField* field, const QString& text)
{
    EditFieldRecord(field);
    field->SetAsString(text);
    // The handler gets Text(), the field's display text after the assignment, not the raw
    // argument.
    if (field->OnSetText)
        field->OnSetText(field, field->Text());
}

void ClearPickedField(TField* field)
{
    EditFieldRecord(field);
    field->Clear();
    if (field->OnSetText)
        field->OnSetText(field, field->Text());
}

QString WindowPositionFile()
{
    return positionFile().isEmpty() ? AppFilePath(u"ConnectSQL.ini"_s) : positionFile();
}

void SetWindowPositionFile(const QString& path)
{
    positionFile() = path;
}

void ReadWindowPosition(QWidget* window, const QString& section)
{
    const TIniFile ini(WindowPositionFile());
    const auto number = [&](const QString& key) { return ini.value(section, key).trimmed().toInt(); };
    QPoint pos = window->pos();
    QSize size = window->size();
    // A missing, zero, negative or non-numeric entry (toInt gives 0) keeps the window's current
    // coordinate or size.
    if (const int v = number(u"Top"_s); v > 0)
        pos.setY(v);
    if (const int v = number(u"Left"_s); v > 0)
        pos.setX(v);
    if (const int v = number(u"Width"_s); v > 0)
        size.setWidth(v);
    if (const int v = number(u"Height"_s); v > 0)
        size.setHeight(v);
    window->move(pos);
    window->resize(size);
}

void SaveWindowPosition(QWidget* window, const QString& section)
{
    TIniFile ini(WindowPositionFile());
    ini.setValue(section, u"Top"_s, QString::number(window->y()));
    ini.setValue(section, u"left"_s, QString::number(window->x()));
    ini.setValue(section, u"Width"_s, QString::number(window->width()));
    ini.setValue(section, u"Height"_s, QString::number(window->height()));
    TSaveError error;
    if (!ini.save(WindowPositionFile(), &error))
        BillError(error.text());
}
