// The byte trie behind the name-to-enumeration converters.
#include "StringToEnumFastConverter.h"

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
    if (m_children[byte] == nullptr) {
        // The array owns the child from the call on, and deletes it itself when
        // it cannot store it: a second owner here would delete it twice.
        CStringToEnumTrieNode* child = new CStringToEnumTrieNode();
        m_ownedChildren.Add(child);
        m_children[byte] = child;
    }
    return *m_children[byte];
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
        const CStringToEnumTrieNode* child = node->m_children[static_cast<unsigned char>(*name)];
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
