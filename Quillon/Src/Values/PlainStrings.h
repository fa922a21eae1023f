// The strings that files hold as they are, never encrypted: signature
// values. Reading, encrypting and writing follow this one rule.
#pragma once

#include "Tsl/String.h"

namespace Quillon {

class CPdfDictionary;
class CPdfValue;

// Whether the value under the key of the dictionary is such a string: the
// Contents of a signature dictionary (Type Sig; with no Type that is a name,
// one with a ByteRange) and the DigestValue of a signature reference (Type
// SigRef; with no Type that is a name, any). A document time-stamp (Type
// DocTimeStamp) is not among them.
bool HoldsPlainString(const CPdfDictionary& dictionary, const Tsl::CString& key, const CPdfValue* value);

} // namespace Quillon
