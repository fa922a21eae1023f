// Where the data of an inline image end: what its dictionary tells the lexer
// before the data are read, and what the writer puts between data and EI.
#pragma once

#include "Values/PdfEntities.h"

#include <cstddef>
#include <cstdint>

namespace Quillon {

class CPdfLexemesBufferedSupplier;

namespace InlineImageData {

// The end marker of the data of an inline image whose first filter is an
// ASCII encoding ("~>" or ">"); null for any other.
const char* AsciiDataEnd(const CPdfDictionary& dictionary);

// The length of unfiltered data: the rows of width x components x bits per
// component, each padded to whole bytes (one bit for a mask), times the
// height; -1 when the data are filtered or the dictionary does not tell it.
std::int64_t UnfilteredLength(const CPdfDictionary& dictionary);

// Tells the lexer under the supplier, after ID, how the data end.
void AnnounceData(CPdfLexemesBufferedSupplier& supplier, const CPdfDictionary& dictionary);

// What stands between the data and EI: a line end a reader takes for the
// operator's, whatever byte the data end with.
const char* EndSeparator(const std::uint8_t* data, std::size_t size);

} // namespace InlineImageData
} // namespace Quillon
