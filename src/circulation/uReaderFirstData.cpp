/*
 * Sets up the reader word-list editor on the shared lookup-table form with three tables:
 * departments, addresses and remarks. Each table is given as a button object name, a spaced
 * caption, a label and its database table, followed by the exit caption.
 */
#include "uReaderFirstData.h"

TFrmReaderFirstData::TFrmReaderFirstData(QWidget* parent)
    : TFrmLookupTables({{"SBtDepartment", QStringLiteral("部  门"), QStringLiteral("部门"), QStringLiteral("Readerdept")},
                        {"SBtAddr", QStringLiteral("地  址"), QStringLiteral("地址"), QStringLiteral("ReaderAddr")},
                        {"SBtRemark", QStringLiteral("备  注"), QStringLiteral("备注"), QStringLiteral("BookRemark")}},
                       QStringLiteral("退  出"), parent)
{
    setObjectName(QStringLiteral("FrmReaderFirstData"));
    setWindowTitle(QStringLiteral("读者词库"));
}
