// The shaping library (libtypeloom_shaping.so): shaping and subsetting over
// HarfBuzz. It loads when one of its services is first asked for, so that a
// process that only reads and measures fonts never maps HarfBuzz nor the
// libraries it stands on.
#pragma once

#include "Fonts/IFontServices.h"
#include "Fonts/IFontSubsetter.h"

// A new subsetter of the TrueType or CFF program (which the caller has
// checked the kind of), held by no one yet.
extern "C" Fonts::ITrueTypeSubsetter* TypeloomShapingCreateTrueTypeSubsetter(Fonts::IFontData& data);

namespace Typeloom {

// The name the font services look the subsetter's maker up by.
inline constexpr char ShapingSubsetterFactoryName[] = "TypeloomShapingCreateTrueTypeSubsetter";

} // namespace Typeloom
