#include "uBookDataPreEdit.h"

#include "uCatalogueRules.h"

#include <QLineEdit>

TFrmBookPreDataEdit::TFrmBookPreDataEdit(QWidget* parent) : TFrmBookDataEdit(TCatalogueDesc::BooksPre(), parent)
{
    setObjectName(QStringLiteral("FrmBookPreDataEdit"));
    setWindowTitle(QStringLiteral("图书预编"));
    HelpTopic = THelpTopic::BookPre;
    resize(780, 450);
}

void TFrmBookPreDataEdit::FormShow()
{
    TFrmBookDataEdit::FormShow();
    EditISBN->setFocus();
}

void TFrmBookPreDataEdit::BeforeSave()
{
    // A record has no code to check, nor loans, write-offs or orders to follow it.
}

void TFrmBookPreDataEdit::EditSortExit()
{
    // Any class text is taken; a new record is numbered within the pre-catalogue alone.
    const QString sortCode = EditSort->text().trimmed();
    if (!sortCode.isEmpty() && RowOpen() && AddMode == 1)
        NumberInClass(sortCode);
}

void TFrmBookPreDataEdit::EditISBNEnter()
{
    // Enter only moves on: the publisher is looked up when the box is left.
}

void TFrmBookPreDataEdit::EditISBNExit()
{
    const QString isbn = EditISBN->text().trimmed();
    if (!isbn.isEmpty())
        FillPublisher(isbn);
}
