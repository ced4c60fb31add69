#pragma once

// The pre-catalogue list (图书预编): the book catalogue list over the records without codes,
// with the MARC import, the transfer of the current record into the catalogue as a new copy
// (转库) and the delete of every listed record (批量删除) by the list's own condition.

#include "uBookData.h"

class QCheckBox;

class TFrmBookPreData : public TFrmCatalogueList {
    Q_OBJECT
public:
    explicit TFrmBookPreData(QWidget* parent = nullptr);

    void InitForm() override;
    void BtMarcClick();
    // Asks for the new copy's code and transfers the current record; the record stays when
    // 保留副本 is checked.
    void BtzkClick();
    // Deletes the rows the list shows, after the question.
    void BtDelAllClick();

    QToolButton* BtMarc;
    QToolButton* Btzk;
    QCheckBox* ChkZk;
    QToolButton* BtDelAll;

protected:
    std::unique_ptr<TFrmBookDataEdit> NewEditor() override;
};
