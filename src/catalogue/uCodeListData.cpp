/*
 * A shared list window over one code-ordered table or view, set up entirely by its TCodeListDesc.
 * Opening shows every row and focuses the descendant's first box, and add and edit both call the
 * one editor function, told apart by its flag.
 */
#include "uCodeListData.h"

#include "uSqlDataSet.h"

#include <QLineEdit>

TFrmCodeListData::TFrmCodeListData(const TCodeListDesc& list, QWidget* parent) : TMDIBaseData(parent), m_list(list)
{
}

void TFrmCodeListData::InitForm()
{
    TMDIBaseData::InitForm();
    ReportFile = m_list.reportFile;
    HelpTopic = m_list.help;
    OpenList({});
    FirstBox->setFocus();
}

void TFrmCodeListData::BtAddClick()
{
    m_list.edit(*this, true);
}

void TFrmCodeListData::BtEditClick()
{
    m_list.edit(*this, false);
}

void TFrmCodeListData::OpenList(const TSqlCondition& condition)
{
    // Closed before the select is replaced, so each condition reopens the data set.
    ADOqData->Close();
    ADOqData->SetSelect(QStringLiteral("SELECT * FROM ") + m_list.from, condition, QStringLiteral("Code"));
    OpenData();
}
