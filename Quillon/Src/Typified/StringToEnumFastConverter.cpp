// The byte trie behind the name-to-enumeration converters.
#include "StringToEnumFastConverter.h"

#include <algorithm>
#include <cstring>

namespace Quillon {

namespace StringToEnumDetail {
void CheckTable(const TStringToEnumTableEntry* table)
{
    if (table == nullptr)
        TSL_INTERNAL_ERROR();
}
} // namespace StringToEnumDetail

CStringToEnumTrieNode::CStringToEnumTrieNode() noexcept = default;

// The owned children delete themselves, depth first, with the array.
CStringToEnumTrieNode::~CStringToEnumTrieNode() = default;

CStringToEnumTrieNode& CStringToEnumTrieNode::ChildAt(unsigned char byte)
{
    // Widen the table to take the byte: at its start, the slots before the
    // first byte move up.
    if (m_children.IsEmpty()) {
        m_firstByte = byte;
        m_children.SetSize(1);
    } else if (byte < m_firstByte) {
        const std::size_t added = m_firstByte - byte;
        m_children.SetSize(m_children.GetSize() + added);
        CStringToEnumTrieNode** slots = m_children.GetData();
        std::memmove(slots + added, slots, (m_children.GetSize() - added) * sizeof(*slots));
        std::fill_n(slots, added, nullptr);
        m_firstByte = byte;
    } else if (static_cast<std::size_t>(byte - m_firstByte) >= m_children.GetSize()) {
        m_children.SetSize(static_cast<std::size_t>(byte - m_firstByte) + 1);
    }
    CStringToEnumTrieNode*& slot = m_children[static_cast<std::size_t>(byte - m_firstByte)];
    if (slot == nullptr) {
        // The array owns the child from the call on, and deletes it itself when
        // it cannot store it: a second owner here would delete it twice.
        CStringToEnumTrieNode* child = new CStringToEnumTrieNode();
        m_ownedChildren.Add(child);
        slot = child;
    }
    return *slot;
}

void CStringToEnumTrieNode::SetTail(const char* rest)
{
    const std::size_t length = std::strlen(rest);
    if (length >= MaxTailLength)
        TSL_INTERNAL_ERROR();
    std::memcpy(m_tail, rest, length + 1);
}

void CStringToEnumTrieNode::Insert(const char* rest, std::int32_t value)
{
    CStringToEnumTrieNode* node = this;
    // Follow the split nodes as far as the name leads.
    while (*rest != '\0' && !node->m_tailFlag) {
        node = &node->ChildAt(static_cast<unsigned char>(*rest));
        ++rest;
    }

    if (*rest == '\0') {
        // The name ends here. A longer name kept in this node's tail moves
        // one level down first.
        if (node->m_value != -1 && node->m_tailFlag && node->m_tail[0] != '\0') {
            node->ChildAt(static_cast<unsigned char>(node->m_tail[0])).Insert(node->m_tail + 1, node->m_value);
            node->m_tailFlag = false;
        }
        node->m_value = value;
        node->m_tail[0] = '\0';
        return;
    }

    if (node->m_value == -1) {
        node->SetTail(rest);
        node->m_value = value;
        return;
    }
    if (std::strcmp(node->m_tail, rest) == 0) {
        node->m_value = value;
        return;
    }

    // Two names part in this node: split it.
    node->m_tailFlag = false;
    node->ChildAt(static_cast<unsigned char>(rest[0])).Insert(rest + 1, value);
    if (node->m_tail[0] == '\0')
        return; // the name that ends here keeps its value
    node->ChildAt(static_cast<unsigned char>(node->m_tail[0])).Insert(node->m_tail + 1, node->m_value);
    node->m_tail[0] = '\0';
    node->m_value = -1;
}

std::int32_t CStringToEnumTrieNode::Find(const char* name) const noexcept
{
    if (*name == '\0')
        return m_tail[0] == '\0' ? m_value : -1;
    const CStringToEnumTrieNode* node = this;
    for (;;) {
        if (node->m_tailFlag && std::strcmp(node->m_tail, name) == 0)
            return node->m_value;
        // Bytes below the table's first wrap round to beyond its end.
        const std::size_t slot =
            static_cast<std::size_t>(static_cast<unsigned char>(static_cast<unsigned char>(*name) - node->m_firstByte));
        if (slot >= node->m_children.GetSize())
            return -1;
        const CStringToEnumTrieNode* child = node->m_children.GetData()[slot];
        if (child == nullptr)
            return -1;
        ++name;
        // A name that stops inside a stored tail is not in the table.
        if (*name == '\0')
            return child->m_tail[0] == '\0' ? child->m_value : -1;
        node = child;
    }
}

} // namespace Quillon
