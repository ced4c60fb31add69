#pragma once

// The classification tree: the classes of table Type as a tree read a level at a time, the
// children of the clicked class on the right, and the librarian's additions, renames and
// deletions. Windows that ask for a class show it modally and read SelSortCode (the class
// number; empty: none chosen) and SelSKey (its key). Every way of choosing sets both; the
// root, which is no class, gives neither.
//
// Adding, renaming and deleting need the operator's right 图书类别: without it (or when the
// right cannot be read) the tree only chooses, its editing buttons disabled, and the changes
// themselves refuse as well.

#include "uBaseD.h"

class QLineEdit;

#include <memory>

class QFrame;
class QLabel;
class QTableView;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDataSetModel;
class TDataSource;
class TSqlDataSet;

// What a tree node carries: the key of its class ("00" for the root).
struct TTreeCode {
    QString sKey;
};
Q_DECLARE_METATYPE(TTreeCode)

class TFrmSortSet : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmSortSet(QWidget* parent = nullptr);
    ~TFrmSortSet() override;

    // Reads the first two levels into the tree and the top-level classes into the grid.
    void InitForm() override;
    void FormShow() override;
    bool FormKeyDown(QKeyEvent* event) override;

    // The node of `parentKey`: the root for "00", else the node reached by walking down the
    // tree one level (4 characters of the key) at a time; null when some level has no node.
    QTreeWidgetItem* FindParentNode(const QString& parentKey) const;
    // The key a node carries; empty for none.
    static QString NodeKey(const QTreeWidgetItem* node);
    // The children of `node` have been read from the table.
    static bool ChildrenRead(const QTreeWidgetItem* node);

    // The operator may add, rename and delete classes here (read on every show).
    bool MayChangeClasses() const { return m_mayChange; }

    QString SelSortCode;
    QString SelSKey;

    QToolBar* ToolBar1;
    QToolButton* TbtAdd;
    QToolButton* TbtEdit;
    QToolButton* TbtDelete;
    QToolButton* TbtOk;
    QToolButton* TbtExit;
    QToolButton* TbtHelp;
    QTreeWidget* Tvtemp;
    QFrame* Panel1;
    QTableView* DBGrid1;
    QLabel* Label1;
    TSqlDataSet* AdoqType;   // the classes shown on the right

protected:
    // Called before the delete asks its question; nothing in the base.
    virtual void BeforeDeleteClass();

    bool FormEventFilter(QObject* watched, QEvent* event) override;

    virtual void TvtempClick();
    virtual void TvtempExpanding(QTreeWidgetItem* node);
    virtual bool TvtempKeyPress(QKeyEvent* event);
    virtual void TbtOkClick();
    virtual void TbtExitClick();
    virtual void DBGrid1DblClick();
    virtual void TbtAddClick();
    virtual void TbtEditClick();
    virtual void TbtDeleteClick();
    virtual void TbtHelpClick();

private:
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& key, const QString& code, const QString& name);
    void readChildren(QTreeWidgetItem* node);
    void showChildren(const QString& parentKey);
    void choose(const QString& key);
    // Enables or disables the editing buttons.
    void allowChanges(bool allowed);
    // A change the rule refused for want of the right: says so and leaves only choosing.
    void refuseChanges();

    QTreeWidgetItem* m_root = nullptr;
    bool m_mayChange = false;
    std::unique_ptr<TDataSource> m_source;
    TDataSetModel* m_model;
};

// Shows the class tree modally; a chosen class number goes into `box`, and the focus returns to
// the box either way. False when none was chosen.
bool PickClassInto(QLineEdit* box, QWidget* parent);
