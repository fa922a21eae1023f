#include "Documents/FdfDocumentImpl.h"

#include "Typified.FDFTrailerDictImpl.h"

namespace Quillon {

CFdfDocument::CFdfDocument()
{
    ResetTrailer();
}

CFdfDocument::~CFdfDocument()
{
    m_trailer = nullptr;
}

void CFdfDocument::ResetTrailer()
{
    Tsl::CPtr<CPdfDictionary> dictionary;
    GetValueCreator().CreateDictionary(dictionary);
    // GetTypifiedFactory raises the internal error of a document without one.
    m_trailer = GetTypifiedFactory()->CreateTypifiedFromDictionary<AutoTypified::CFDFTrailerDictImpl>(dictionary);
}

AutoTypified::IFDFTrailerDict* CFdfDocument::GetTrailer()
{
    return m_trailer.Get();
}

void CFdfDocument::ResetObjects()
{
    ResetTrailer();
    CDocument::ResetObjects();
}

} // namespace Quillon
