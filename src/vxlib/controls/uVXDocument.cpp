/*
 * Keeps the document as an in-memory list of blocks. Each paragraph becomes its own block, and a
 * table row joins the last table when its cell count equals that table's columns; otherwise the
 * row opens a new table.
 */
#include "uVXDocument.h"

void TVXDocument::AddParagraph(const QString& text)
{
    TVXDocBlock b;
    b.kind = TVXDocBlock::Paragraph;
    b.text = text;
    m_blocks.append(b);
}

void TVXDocument::AddTableRow(const QStringList& cells)
{
    if (m_blocks.isEmpty() || m_blocks.last().kind != TVXDocBlock::Table
        || m_blocks.last().columns != int(cells.size())) {
        TVXDocBlock b;
        b.kind = TVXDocBlock::Table;
        b.columns = int(cells.size());
        m_blocks.append(b);
    }
    m_blocks.last().rows.append(cells);
}

int TVXDocument::TableCount() const
{
    int n = 0;
    for (const TVXDocBlock& b : m_blocks)
        if (b.kind == TVXDocBlock::Table)
            ++n;
    return n;
}
