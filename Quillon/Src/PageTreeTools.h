// Walking and reshaping a document's page tree.
//
// The page tree lives in the document's objects: nodes with Kids, Count and
// Parent, pages with Parent. These tools find the page at a position, keep
// nodes from growing wide, and bring a tree read from a file into a shape
// the others can trust. None of them reorders pages: a page keeps its
// position through every call.
#pragma once

#include "Tsl/Object.h"

#include <cstdint>

namespace Quillon {

class CDocument;

namespace AutoTypified {
class IPageObject;
class IPageTreeNodeDict;
} // namespace AutoTypified

// The page at the zero-based position among the pages under the node
// (0 <= position < the node's Count; otherwise an internal error). On the
// way it splits each node it enters, sets the Parent of every kid it passes
// to the node that holds it, and puts a new blank page in the place of a
// kid that is neither a page nor a node. Counts are trusted to skip whole
// subtrees; when they claim pages that the kids do not hold, or the way
// down meets a node twice, the answer is null: the tree needs
// RepairPageTree first. No pages are made up to fill a Count.
Tsl::CPtr<AutoTypified::IPageObject> GetOrCreatePageInTree(AutoTypified::IPageTreeNodeDict* node,
                                                           std::int32_t position);

// When the node's Kids hold 21 or more entries, moves the first run of ten
// consecutive kids of the same size class into a new node in their place.
void SplitPageTreeNode(AutoTypified::IPageTreeNodeDict* node);

// The first run of ten consecutive kids of the same size class: pages, or
// nodes whose Counts round to the same power of ten. A node with Count 0 or
// a kid that is neither ends the search.
bool FindPageTreeKidsRun(AutoTypified::IPageTreeNodeDict* node, std::int32_t& start, std::int32_t& length);

// Moves `count` kids from `start` on into a new node inserted at `start`.
void GroupPageTreeKids(AutoTypified::IPageTreeNodeDict* node, std::int32_t start, std::int32_t count);

// Makes the tree under the root hold exactly what its Counts say, and
// answers the number of pages it holds (at most the largest 32-bit count).
// One pass over every node, whatever the file holds:
// - a kid dictionary without a Type is a node when it has Kids, else a page,
//   and is given that Type;
// - a node met a second time (a loop, or a node shared by two parents) is
//   taken out of the Kids that name it again;
// - Kids that are no array count as none and become an empty array;
// - every node's Count becomes the number of pages below it; a kid that is
//   neither a page nor a node counts as one (it becomes a blank page when
//   fetched).
std::int32_t RepairPageTree(CDocument& document, AutoTypified::IPageTreeNodeDict* root);

} // namespace Quillon
