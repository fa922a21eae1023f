// Small pieces for the tests of graphic states and clips: a marked-content
// stack of tags only, rectangle paths, graphics clip paths and regions made
// of them, and archive round trips.
#pragma once

#include "ArchiveTestSupport.h"
#include "Highlevel/ClipPathImpl.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Tsl/Archive.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Registry.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace GraphicStateTest {

namespace HC = HighlevelContent;

// A marked-content stack that holds tags only; equal when the tags and the
// form key are.
class CTagStack final : public HC::IMarkedContentItems {
public:
    static constexpr char16_t ClassName[] = u"GraphicStateTest.TagStack";

    std::int32_t GetSize() const override { return static_cast<std::int32_t>(tags.size()); }
    // Null comes back for an index in range as well, since the stack has names but no item
    // objects; GetSize and the tags list are what a test can rely on.
    HC::IMarkedContentItem* GetAt(std::int32_t) const override { return nullptr; }
    std::int32_t GetFormStructParents() override { return key; }
    void SetFormStructParents(std::int32_t value) override { key = value; }
    void InsertArrayAt(HC::IMarkedContentItems*, std::int32_t) override { TSL_INTERNAL_ERROR(); }
    void InsertAt(Tsl::CPtr<HC::IMarkedContentItem>, std::int32_t) override { TSL_INTERNAL_ERROR(); }
    // The index goes to the iterator unchecked, so it must lie in 0 to GetSize() - 1.
    void DeleteAt(std::int32_t index) override { tags.erase(tags.begin() + index); }
    void DeleteAll() override { tags.clear(); }
    bool IsEqual(HC::IMarkedContentItems* other) override
    {
        // A null pointer or a stack of another class makes the cast yield null, and the answer is
        // then false rather than an error.
        auto* stack = dynamic_cast<CTagStack*>(other);
        return stack && stack->tags == tags && stack->key == key;
    }
    Tsl::CPtr<HC::IMarkedContentItems> Clone() override
    {
        // The copy has its own tag list, so later changes to either stack do not reach the other.
        // The local pointer holds the object until the returned interface pointer has been made
        // from it.
        Tsl::CPtr<CTagStack> clone(new CTagStack());
        clone->tags = tags;
        clone->key = key;
        return Tsl::CPtr<HC::IMarkedContentItems>(clone.Get());
    }
    void Serialize(Tsl::CArchive& archive) override
    {
        std::int32_t count = static_cast<std::int32_t>(tags.size());
        if (archive.IsStoring()) {
            // Key, count, then the tags: the loading branch below reads in this same order, so a
            // change to one needs the same change in the other.
            archive << key << count;
            for (const std::string& tag : tags)
                archive << Tsl::CString(tag);
            return;
        }
        archive >> key >> count;
        // Loading replaces the tags. Without this, reading into a stack that already had some
        // would append to them, and it would no longer equal the stored one.
        tags.clear();
        for (std::int32_t i = 0; i < count; ++i) {
            Tsl::CString tag;
            archive >> tag;
            tags.push_back(tag.Std());
        }
    }

    std::vector<std::string> tags;
    std::int32_t key = -1;
};

// An empty type whose typeid is passed along when the test class is registered; no object of it is
// needed.
struct CTestClasses {};

inline void RegisterTestClasses()
{
    // An inline function has one such flag for the whole program, so several test files and
    // fixtures may call this and the class is still registered once.
    static std::once_flag once;
    std::call_once(once, [] {
        Tsl::RegisterClass<CTagStack>(CTagStack::ClassName, typeid(CTestClasses));
    });
}

// An empty list gives a stack of size 0, not a null pointer.
inline Tsl::CPtr<HC::IMarkedContentItems> Tags(std::initializer_list<const char*> tags)
{
    Tsl::CPtr<CTagStack> stack(new CTagStack());
    for (const char* tag : tags)
        stack->tags.emplace_back(tag);
    return Tsl::CPtr<HC::IMarkedContentItems>(stack.Get());
}

// A path of one rectangle with the clip operator W and the painting n.
inline Tsl::CPtr<Quillon::IPathConstruction> RectanglePath(double x, double y, double w, double h)
{
    Tsl::CPtr<Quillon::IPathConstruction> path =
        Tsl::CreateObject<Quillon::IPathConstruction>(Quillon::PathConstructionClassName);
    path->AddRectangle(x, y, w, h);
    path->ClipNonZero();
    path->SetPaintingOperator(Quillon::PaintNone);
    return path;
}

// The default for the tags is evaluated anew at each call, so clips made without tags do not share
// one stack.
inline Tsl::CPtr<HC::IGraphicsClipPath> GraphicsClip(const Tsl::CPtr<Quillon::IPathConstruction>& path,
                                                     const Quillon::CPdfMatrix& matrix = HC::IdentityMatrix,
                                                     const Tsl::CPtr<HC::IMarkedContentItems>& tags = Tags({}))
{
    Tsl::CPtr<HC::IGraphicsClipPath> clip = Tsl::CreateObject<HC::IGraphicsClipPath>(HC::GraphicsClipPathClassName);
    clip->SetPath(path.Get());
    clip->SetMatrix(matrix.Elements);
    clip->SetMarkedContentItems(tags);
    return clip;
}

inline Tsl::CPtr<HC::IGraphicsClipPath> RectangleClip(double x, double y, double w, double h,
                                                      const Quillon::CPdfMatrix& matrix = HC::IdentityMatrix)
{
    return GraphicsClip(RectanglePath(x, y, w, h), matrix);
}

inline Tsl::CPtr<HC::IClipRegion> Region(std::initializer_list<Tsl::CPtr<HC::IGraphicsClipPath>> paths)
{
    Tsl::CPtr<HC::IClipRegion> region = Tsl::CreateObject<HC::IClipRegion>(HC::ClipRegionClassName);
    for (const Tsl::CPtr<HC::IGraphicsClipPath>& path : paths)
        region->Add(Tsl::CPtr<HC::IClipPath>(path.Get()));
    return region;
}

// The bytes of the object's own fields (no class name before them).
inline std::vector<unsigned char> StoreFields(Tsl::IObject& object)
{
    return ArchiveTest::StoreBody(object);
}

// A new object made by the name, filled from the bytes.
template <class I> Tsl::CPtr<I> LoadObject(const char16_t* name, std::vector<unsigned char> bytes)
{
    // The bytes are taken by value: a caller that passes a named vector keeps its own copy and can
    // load from it again, as the tests with refused archives do.
    Tsl::CPtr<I> object = Tsl::CreateObject<I>(name);
    ArchiveTest::LoadBody(*object, std::move(bytes));
    return object;
}

inline Quillon::CPdfMatrix Matrix(double a, double b, double c, double d, double e, double f)
{
    return Quillon::CPdfMatrix{{a, b, c, d, e, f}};
}

// Copies the six numbers behind a bare pointer into a vector, so that EXPECT_EQ compares values
// and not addresses. The pointer must lead to at least ElementCount doubles.
inline std::vector<double> Elements(const double* matrix)
{
    return std::vector<double>(matrix, matrix + Quillon::CPdfMatrix::ElementCount);
}

} // namespace GraphicStateTest
