/*
 * A lookup-table editor set up entirely by the list it passes to its base. Each of the seven
 * entries pairs a button's object name and two captions with the table it edits, and 退出 is the
 * caption given for closing.
 */
#include "uFirstData.h"

TFrmFirstData::TFrmFirstData(QWidget* parent)
    : TFrmLookupTables({{"SBtSupplier", QStringLiteral("代理商"), QStringLiteral("代理商"), QStringLiteral("Booksupplier")},
                        {"SBtAttach", QStringLiteral("附件"), QStringLiteral("附件"), QStringLiteral("Bookattch")},
                        {"SBtPosition", QStringLiteral("架位"), QStringLiteral("架位"), QStringLiteral("Bookposi")},
                        {"SBtGrade", QStringLiteral("分级"), QStringLiteral("分级"), QStringLiteral("Bookgrade")},
                        {"SBtLanguage", QStringLiteral("语系"), QStringLiteral("语系"), QStringLiteral("BookLang")},
                        {"SbtPrint", QStringLiteral("印刷"), QStringLiteral("印刷"), QStringLiteral("BookPrint")},
                        {"SbtSize", QStringLiteral("尺寸"), QStringLiteral("尺寸"), QStringLiteral("BookSize")}},
                       QStringLiteral("退出"), parent)
{
    setObjectName(QStringLiteral("FrmFirstData"));
    setWindowTitle(QStringLiteral("图书词库"));
}
