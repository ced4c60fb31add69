/*
 * Lists the reader types in a data window over the ReaderType table, ordered by Code. InitForm
 * adds a footer count and opens the list, where both IsLimit columns show as restricted or
 * unrestricted text instead of a boolean. Adding and editing both open TFrmReaderTypeDataEdit.
 * Deletes go through TReaderTypeRules with the session's operator.
 */
#include "uReaderTypeData.h"

#include "uAppSession.h"
#include "uDMData.h"
#include "uListGrid.h"
#include "uPublic.h"
#include "uReaderTypeDataEdit.h"
#include "uReaderTypeRules.h"
#include "uSqlDataSet.h"

#include <QToolButton>

TFrmReaderTypeData::TFrmReaderTypeData(QWidget* parent) : TMDIBaseData(parent)
{
    setObjectName(QStringLiteral("FrmReaderTypeData"));
    setWindowTitle(QStringLiteral("读者类别"));
    DataTable = QStringLiteral("ReaderType");
    // A type's name is its code.
    ReadingOrderFields << QStringLiteral("Code");
    // A handful of types: no search and no printout.
    SetToolButtonVisible(BtFind, false);
    SetToolButtonVisible(BtPrint, false);
}

void TFrmReaderTypeData::InitForm()
{
    TMDIBaseData::InitForm();
    ReportFile = QStringLiteral("ReadertypeData.rmf");
    HelpTopic = THelpTopic::ReaderTypes;
    DBGrid1->SetFooterCount(QStringLiteral("Code"));
    openList();
}

void TFrmReaderTypeData::openList()
{
    // The query is closed before its select is replaced.
    ADOqData->Close();
    ADOqData->SetSelect(QStringLiteral("SELECT * FROM ReaderType"), {}, QStringLiteral("Code"));
    OpenData();
    // The display hooks are set after OpenData, on the fields it opened. A column that is not
    // found is skipped.
    for (const char* name : {"IsLimit", "IsLimit1"})
        if (TField* f = ADOqData->FindField(QString::fromLatin1(name)))
            f->OnGetText = [](TField* field, QString& text, bool) {
                text = field->AsBoolean() ? QStringLiteral("限制") : QStringLiteral("不限制");
            };
}

TListDelete TFrmReaderTypeData::ListDelete() const
{
    // The operator code is taken from the session each time the delete rules are asked for.
    return TReaderTypeRules::ListDelete(AppSession().operatorCode);
}

void TFrmReaderTypeData::BtAddClick()
{
    EditInDialog<TFrmReaderTypeDataEdit>(true);
}

void TFrmReaderTypeData::BtEditClick()
{
    EditInDialog<TFrmReaderTypeDataEdit>(false);
}
