#pragma once

// What the order lists and the write-off lists share: one table or view of the kind read in code
// order, the kind's report and help page, the first search box focused on opening, and a delete
// the list always offers (what it undoes is the rules' business).

#include "uMDIBaseData.h"

class QLineEdit;

// The kind's editor, for a new row (add) or the current one: EditDialog<TDialog>.
using TEditDialog = void (*)(TMDIBaseData& list, bool add);
template <class TDialog>
void EditDialog(TMDIBaseData& list, bool add)
{
    list.EditInDialog<TDialog>(add);
}

// Where the list reads its rows, what it prints and shows as help, and its editor.
struct TCodeListDesc {
    QString from;         // the table or view
    QString reportFile;
    THelpTopic help;
    TEditDialog edit;
};

class TFrmCodeListData : public TMDIBaseData {
    Q_OBJECT
public:
    // Inherited; the report and help page, every row, the focus to the first search box.
    void InitForm() override;
    // 增加 and 修改: the kind's editor.
    void BtAddClick() override;
    void BtEditClick() override;
    // Opens the list on the rows meeting `condition` (empty: every row).
    void OpenList(const TSqlCondition& condition);

protected:
    TFrmCodeListData(const TCodeListDesc& list, QWidget* parent);
    // The box focused when the list opens (set by the descendant's constructor).
    QLineEdit* FirstBox = nullptr;

private:
    TCodeListDesc m_list;
};
