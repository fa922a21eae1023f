// The structure helper's text dump: the structure tree, the content's
// items with their MCIDs and the parent tree, for tests and diagnostics.
#include "Structure/StructureHelperInternal.h"

namespace HighlevelContent {

// A text run gives its text followed by its MCID in braces, the other known kinds a fixed word,
// and a kind not listed an empty string. A null item is an internal error, not an empty
// description.
Tsl::CUnicodeString CStructureHelper::DescribeItem(IContentItem* item)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    switch (item->GetType()) {
    case ContentItemKind_TextRun:
        return item->AsTextRun()->GetText() + Tsl::CUnicodeString::Format("{%d}", GetItemMcid(item));
    case ContentItemKind_Picture:
    case ContentItemKind_InlinePicture:
        return Tsl::CUnicodeString::FromAscii("picture");
    case ContentItemKind_VectorGraphics:
        return Tsl::CUnicodeString::FromAscii("path");
    case ContentItemKind_Shading:
        return Tsl::CUnicodeString::FromAscii("shading");
    default:
        return {};
    }
}

// Gathers the tree and the item list as lines, joins them with CRLF at the end, then appends the
// parent tree's own dump. Without a root, a placeholder line stands for the tree, the items are
// still listed and the parent tree is left out.
void CStructureHelper::GetStructureText(Tsl::CUnicodeString& text)
{
    // Reading only: a document without structure tree gets none from here.
    std::vector<Tsl::CUnicodeString> lines;
    Tsl::CPtr<IStructureTreeRootDict> rootDictionary = ExistingRoot(m_document);
    const Tsl::CUnicodeString lastConnector = Tsl::CUnicodeString::FromUtf8("\u2514\u2500\u2500 ");
    const Tsl::CUnicodeString midConnector = Tsl::CUnicodeString::FromUtf8("\u251c\u2500\u2500 ");
    const Tsl::CUnicodeString lastIndent = Tsl::CUnicodeString::FromAscii("    ");
    const Tsl::CUnicodeString midIndent = Tsl::CUnicodeString::FromUtf8("\u2502   ");
    if (!rootDictionary) {
        lines.push_back(lastConnector + Tsl::CUnicodeString::FromAscii("Root {Root} size=0"));
    } else {
        // Depth first with a stack of its own and a visited set: a deep tree
        // or a K loop of a damaged file ends.
        struct TStep {
            Tsl::CPtr<IStructureElement> element;
            Tsl::CUnicodeString prefix;
            bool last;
            // A line of its own (an MCID or an entry of another kind).
            bool literal = false;
        };
        std::set<std::int64_t> visited;
        // The root starts with an empty prefix and as a last child, so its line opens with the
        // closing connector.
        std::vector<TStep> pending{{Tsl::CPtr<IStructureElement>(new CStructureElementRoot(rootDictionary.Get())),
                                    Tsl::CUnicodeString(), true}};
        while (!pending.empty()) {
            // Copied before the pop: the copy holds the element that the raw pointer below uses.
            TStep step = pending.back();
            pending.pop_back();
            // Must come before the null test: a literal step has no element either, and its prefix
            // is the whole line.
            if (step.literal) {
                lines.push_back(step.prefix);
                continue;
            }
            const Tsl::CUnicodeString connector = step.last ? lastConnector : midConnector;
            if (!step.element) {
                lines.push_back(step.prefix + connector + Tsl::CUnicodeString::FromAscii("null"));
                continue;
            }
            IStructureElement* element = step.element.Get();
            const std::int64_t identity =
                element->IsRoot() ? IdentityOf(rootDictionary.Get()) : IdentityOf(DictionaryOf(element));
            const int count = element->GetChildCount();
            const Tsl::CUnicodeString label = element->GetType() + Tsl::CUnicodeString::FromAscii(" {") +
                                              element->GetId() + Tsl::CUnicodeString::Format("} size=%d", count);
            // Entered before its children are pushed, so a K that leads back here prints one
            // "(repeated)" line and goes no deeper. An element reached from two parents is marked
            // the same way the second time.
            if (!visited.insert(identity).second) {
                lines.push_back(step.prefix + connector + label + Tsl::CUnicodeString::FromAscii(" (repeated)"));
                continue;
            }
            lines.push_back(step.prefix + connector + label);
            const Tsl::CUnicodeString childPrefix = step.prefix + (step.last ? lastIndent : midIndent);
            // Content lines take their element's connector, whatever their own place among the
            // children: MCID 5 under a middle element at the margin reads "    ├── 5".
            const Tsl::CUnicodeString contentLead = step.prefix + lastIndent + connector;
            std::vector<TStep> below;
            for (int i = 0; i < count; ++i) {
                switch (element->GetChildKind(i)) {
                case SCK_StructureElement:
                    // The count takes in content children too: an element followed by an MCID is
                    // not last.
                    below.push_back({element->GetChild(i), childPrefix, i == count - 1});
                    break;
                case SCK_MarkedContentId:
                    below.push_back({nullptr, contentLead + Tsl::CUnicodeString::Format("%d", element->GetMarkedContentId(i)),
                                     true, true});
                    break;
                default:
                    below.push_back({nullptr, contentLead + Tsl::CUnicodeString::FromAscii("UNSUPPORTED"), true, true});
                    break;
                }
            }
            // The stack pops from its back, so children 0, 1, 2 go in as 2, 1, 0; child 0 and all
            // below it are printed before child 1.
            for (auto it = below.rbegin(); it != below.rend(); ++it)
                pending.push_back(*it);
        }
    }
    lines.push_back(Tsl::CUnicodeString::FromAscii("\r\n\r\nContent text:\r\n"));
    // Items come in content order, not tree order. A text run shows its MCID twice, as in "MCID =
    // 3 [Hello{3}]".
    for (int i = 0, size = m_content->GetSize(); i < size; ++i) {
        IContentItem* item = m_content->GetAt(i);
        lines.push_back(Tsl::CUnicodeString::Format("MCID = %d [", GetItemMcid(item)) + DescribeItem(item) +
                        Tsl::CUnicodeString::FromAscii("]"));
    }
    // What the caller's string held before is dropped here, not appended to.
    text = Tsl::CUnicodeString();
    const Tsl::CUnicodeString lineEnd = Tsl::CUnicodeString::FromAscii("\r\n");
    for (const Tsl::CUnicodeString& line : lines)
        text += line + lineEnd;
    if (rootDictionary) {
        Tsl::CPtr<CParentTree> tree(new CParentTree(rootDictionary.Get()));
        text += tree->Dump();
    }
}

} // namespace HighlevelContent
