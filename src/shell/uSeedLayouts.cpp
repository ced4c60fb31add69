/*
 * Holds the seed text that gives a new database its grid layouts, as one block of lines. Module
 * lines tie a window's form name to a layout code. Layout lines start that code's columns, listed
 * in display order, and each layout ends at the next bracket line. Layouts with no module line,
 * such as the circulation-desk work lists and the lookup tables, are reached by their code alone.
 * In every layout below, exactly one column has key 1: the Code or Sortcode field.
 */
#include "uSeedData.h"

// Grid layouts of a new database.
//   [module FormName=LayoutCode]   the window's layout code (ModuleTable)
//   [layout LayoutCode]            starts the columns of one layout code (TableStructure);
//   field|caption|width|visible|key   one column per line, in column order
//                                     (visible: 1 shown, 0 hidden; key: 1 for the key field)
// Each window adds its own block here.
const char* TSeedData::LayoutText()
{
    // A raw string, so the Chinese captions and the pipes need no escaping, and lines starting
    // with # describe the block that follows. Example: in Borrowinfo, 'Code|图书编号|96|1|1' is a
    // column 96 wide, shown, and the key. 'RenewTimes|续借次数|60|0|0' stays in the layout but is
    // hidden. A module line may come before its layout block, as the two statistics modules do,
    // listed ahead of their two layouts.
    return R"(
# The work lists of the circulation desks, one layout code per mode.
[layout Borrowinfo]
State|状态|48|1|0
Code|图书编号|96|1|1
Name|图书名称|190|1|0
BorrowDate|借书日期|80|1|0
ReturnDate|应还日期|80|1|0
BookPrice|价格|56|1|0
Publisher|出版社|130|1|0
SortCode|分类号|70|1|0
RenewTimes|续借次数|60|0|0
Rcode|读者编号|80|0|0

[layout Renewinfo]
State|状态|48|1|0
Code|图书编号|96|1|1
Name|图书名称|190|1|0
BorrowDate|借书日期|80|1|0
ReturnDate|应还日期|80|1|0
RenewDate|续借日期|80|1|0
RenewTimes|续借次数|60|1|0
BookPrice|价格|56|1|0
Publisher|出版社|130|0|0
Rcode|读者编号|80|0|0

[layout Returninfo]
State|状态|48|1|0
Code|图书编号|96|1|1
Name|图书名称|190|1|0
BorrowDate|借书日期|80|1|0
ReturnDate|应还/还书日期|96|1|0
ExceedDay|逾期天数|60|1|0
ExceedFund|罚款金额|64|1|0
BookPrice|价格|56|1|0
Publisher|出版社|130|0|0
Rcode|读者编号|80|0|0

[layout Borrowinfo1]
State|状态|48|1|0
Code|期刊编号|96|1|1
Name|期刊名称|160|1|0
Orderyear|年度|48|1|0
PeriodNo|期号|48|1|0
BorrowDate|借刊日期|80|1|0
ReturnDate|应还日期|80|1|0
BookPrice|价格|56|1|0
Writer|编辑部|110|1|0
ZPeriodNo|总期号|56|0|0
PeriodSt|缺期|60|0|0
SortCode|分类号|70|0|0
Rcode|读者编号|80|0|0

[layout Returninfo1]
State|状态|48|1|0
Code|期刊编号|96|1|1
Name|期刊名称|160|1|0
Orderyear|年度|48|1|0
PeriodNo|期号|48|1|0
BorrowDate|借刊日期|80|1|0
ReturnDate|应还/还刊日期|96|1|0
ExceedDay|逾期天数|60|1|0
ExceedFund|罚款金额|64|1|0
BookPrice|价格|56|1|0
Writer|编辑部|110|0|0
Rcode|读者编号|80|0|0

# The publisher list and the reader type list.
[module FrmBookPubData=BookPub]
[layout BookPub]
Code|出版社|220|1|1
Isbn|ISBN|140|1|0
PY|拼音码|90|1|0
WB|五笔码|90|0|0
WBH|笔画码|90|0|0

[module FrmReaderTypeData=ReaderType]
[layout ReaderType]
Code|类别名称|110|1|1
CeQty|借书册数|64|1|0
LimitDay|借书天数|64|1|0
RenewTime|续借次数|64|1|0
IsLimit|限制借书|64|1|0
CeQty1|借刊册数|64|1|0
LimitDay1|借刊天数|64|1|0
IsLimit1|限制借刊|64|1|0

# The reader list (the picture is never listed).
[module FrmReaderData=Readerinfo]
[layout Readerinfo]
Code|读者编号|80|1|1
Name|读者姓名|80|1|0
Sax|性别|40|1|0
SortCode|读者类别|70|1|0
Department|部门|90|1|0
RegDate|登记日期|80|1|0
TelDay|电话(日)|90|1|0
TelNight|电话(夜)|90|0|0
HandTel|手机|100|1|0
CardId|身份证号|140|0|0
BornDate|出生年月|70|0|0
Addr|地址|160|1|0
E_mail|E_mail|120|0|0
DepoSum|押金|60|1|0
Isstop|停用否|50|1|0
BookQty|未还本数(图书)|90|1|0
Times|借书次数(图书)|90|0|0
Overdue|超期次数(图书)|90|0|0
BookQty1|未还本数(期刊)|90|1|0
Times1|借书次数(期刊)|90|0|0
Overdue1|超期次数(期刊)|90|0|0
Remarks|备注|160|0|0

# The lookup tables: each table's name is its layout code.
[layout Booksupplier]
Code|代理商|260|1|1
[layout Bookattch]
Code|附件|260|1|1
[layout Bookposi]
Code|架位|260|1|1
[layout Bookgrade]
Code|分级|260|1|1
[layout BookLang]
Code|语系|260|1|1
[layout BookPrint]
Code|印刷|260|1|1
[layout BookSize]
Code|尺寸|260|1|1
[layout Readerdept]
Code|部门|260|1|1
[layout ReaderAddr]
Code|地址|260|1|1
[layout BookRemark]
Code|备注|260|1|1

# The statistics by class: holdings and the loans of a period.
[module FrmQryBookDataS=QryBookDataS]
[module FrmQryMagzDataS=QryMagzDataS]
[layout QryBookDataS]
Sortcode|分类编号|97|1|1
SortName|分类名称|168|1|0
BookSum|金额|100|1|0
BookQty|册数|90|1|0
[layout QryMagzDataS]
Sortcode|分类编号|97|1|1
SortName|分类名称|168|1|0
BookSum|金额|100|1|0
BookQty|册数|90|1|0
[module FrmQryBorrowS=QryBorrowS]
[module FrmQryBorrowqS=QryBorrowqS]
[layout QryBorrowS]
Sortcode|分类编号|97|1|1
SortName|分类名称|168|1|0
BookQty|借书数|111|1|0
BeQty|已还数|103|1|0
NotQty|未还数|103|1|0
[layout QryBorrowqS]
Sortcode|分类编号|97|1|1
SortName|分类名称|168|1|0
BookQty|借书数|111|1|0
BeQty|已还数|103|1|0
NotQty|未还数|103|1|0
)";
}
