#pragma once

// The pre-catalogue editor (图书预编): one record without a code, added or edited, by
// difference from the book editor. The record is numbered within the pre-catalogue when the
// class box is left (any class text is taken), leaving the ISBN box finds the publisher, and
// 保存增加 with copy-previous starts from the record saved last. No other statement runs in
// the save.
//
// Caller protocol as the book editor's: AddMode 1 or 2 (with EditId), exec(), then LastSavedId.

#include "uBookDataEdit.h"

class TFrmBookPreDataEdit : public TFrmBookDataEdit {
    Q_OBJECT
public:
    explicit TFrmBookPreDataEdit(QWidget* parent = nullptr);

    void FormShow() override;
    void BeforeSave() override;
    void EditSortExit() override;
    void EditISBNEnter() override;
    void EditISBNExit() override;
};
