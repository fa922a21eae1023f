/*
 * Builds an XMP packet from the stored properties and writes it as UTF-8 XML into a stream object.
 * WriteMetadata first checks the settings and prepares the date texts and the document identifier,
 * then opens the stream and emits one rdf:Description block after another inside rdf:RDF. The
 * nesting follows C++ scopes: an element stays open as long as its CXmlElementScope lives, so the
 * order and braces of the declarations shape the XML. The end of the code registers the metadata
 * classes under their class names.
 */
#include "Metadata/MetadataCreatorImpl.h"

#include "Metadata/CIDSetProcessorImpl.h"
#include "Metadata/ICCProfileCreatorImpl.h"
#include "Metadata/XMPDocument.h"
#include "Objects/Guid.h"
#include "Objects/PdfObject.h"
#include "Quillon/TypifiedItem.h"

#include <cstdlib>

namespace Quillon {

namespace {

using ExportUtils::CRootXmlElement;
using ExportUtils::CStringValue;
using ExportUtils::CXmlElement;
using ExportUtils::CXmlElementScope;
using ExportUtils::CXmlName;

// The namespaces of the packet, as their standards give them.
constexpr const char* XmpMetaNamespace = "adobe:ns:meta/";
constexpr const char* RdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr const char* PdfNamespace = "http://ns.adobe.com/pdf/1.3/";
constexpr const char* XmpNamespace = "http://ns.adobe.com/xap/1.0/";
constexpr const char* XmpMMNamespace = "http://ns.adobe.com/xap/1.0/mm/";
constexpr const char* PdfaIdNamespace = "http://www.aiim.org/pdfa/ns/id/";
constexpr const char* PdfaExtensionNamespace = "http://www.aiim.org/pdfa/ns/extension/";
constexpr const char* PdfaFieldNamespace = "http://www.aiim.org/pdfa/ns/field#";
constexpr const char* PdfaPropertyNamespace = "http://www.aiim.org/pdfa/ns/property#";
constexpr const char* PdfaSchemaNamespace = "http://www.aiim.org/pdfa/ns/schema#";
constexpr const char* PdfaTypeNamespace = "http://www.aiim.org/pdfa/ns/type#";
// Used both as the namespace URI declared in the extension schema and as the namespace of the zf
// values; the two must stay the same for the schema to describe those values.
constexpr const char* InvoiceNamespace = "urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#";

constexpr std::int32_t HighestPdfaLevel = 8;

struct TPdfaLevel {
    std::int32_t part;
    const char* conformance;
};
// Indexed by level minus 1, because level 0 means no PDF/A block. Level 5 reads entry 4 and gives
// part 2, conformance U. A new entry needs HighestPdfaLevel raised with it, since that bound also
// guards the lookup.
constexpr TPdfaLevel PdfaLevels[HighestPdfaLevel] = {{1, "A"}, {1, "B"}, {2, "A"}, {2, "B"},
                                                     {2, "U"}, {3, "A"}, {3, "B"}, {3, "U"}};

// A counted holder of one GUID, all zero until filled.
class CGuidBasedIdentifierBody final : public Tsl::IObject {
public:
    Tsl::GUID Guid;

private:
    ~CGuidBasedIdentifierBody() override = default;
};

// An element holding one text, written whole.
void WriteTextElement(ExportUtils::CXmlDocument& document, const CXmlName& name, const CStringValue& text)
{
    CXmlElement element(name);
    // The text is set before the scope opens, because the scope writes the element as it stands at
    // that moment.
    element.SetText(text);
    CXmlElementScope scope(element, document);
}

// name > container > rdf:li xml:lang="x-default" > text
void WriteLanguageAlternative(ExportUtils::CXmlDocument& document, const CXmlName& name, const CXmlName& container,
                              const Tsl::CUnicodeString& text)
{
    // The three scopes close in reverse order of declaration, which gives the item inside the list
    // inside the named element.
    CXmlElementScope outer(name, document);
    CXmlElementScope list(container, document);
    CXmlElement item("rdf:li", ExportUtils::XmlLangAttribute, CStringValue("x-default"));
    item.SetText(CStringValue(text));
    CXmlElementScope itemScope(item, document);
}

void WriteDublinCore(ExportUtils::CXmlDocument& document, const CMetadataInfo& info)
{
    CRdfDescription description(ExportUtils::DublinCoreNamespace, ExportUtils::DublinCorePrefix);
    CXmlElementScope scope(description, document);
    WriteTextElement(document, ExportUtils::DcFormatElement, "application/pdf");
    if (!info.Title.IsEmpty())
        WriteLanguageAlternative(document, ExportUtils::DcTitleElement, "rdf:Alt", info.Title);
    // The creator is an ordered rdf:Seq, unlike the rdf:Alt of the title and description. The
    // whole author text becomes one list item, even if it names several people.
    if (!info.Author.IsEmpty())
        WriteLanguageAlternative(document, ExportUtils::DcCreatorElement, "rdf:Seq", info.Author);
    if (!info.Subject.IsEmpty())
        WriteLanguageAlternative(document, ExportUtils::DcDescriptionElement, "rdf:Alt", info.Subject);
}

// Describes one property of the extension schema. The name must match the local name of a zf
// attribute written by WriteInvoiceSchemas.
void WriteInvoiceProperty(ExportUtils::CXmlDocument& document, const char* name, const char* description)
{
    CXmlElement item("rdf:li", "rdf:parseType", CStringValue("Resource"));
    CXmlElementScope scope(item, document);
    WriteTextElement(document, "pdfaProperty:name", name);
    WriteTextElement(document, "pdfaProperty:valueType", "Text");
    WriteTextElement(document, "pdfaProperty:category", "external");
    WriteTextElement(document, "pdfaProperty:description", description);
}

// Writes two sibling descriptions: first the schema that declares the zf properties, then the
// values themselves. PDF/A requires properties outside its predefined schemas to be declared this
// way, so an attribute added to the second part needs an entry in the first.
void WriteInvoiceSchemas(ExportUtils::CXmlDocument& document, const CMetadataInfo& info)
{
    {
        CRootXmlElement description("rdf:Description", PdfaExtensionNamespace, "pdfaExtension");
        description.AddNamespace(PdfaFieldNamespace, "pdfaField");
        description.AddNamespace(PdfaPropertyNamespace, "pdfaProperty");
        description.AddNamespace(PdfaSchemaNamespace, "pdfaSchema");
        description.AddNamespace(PdfaTypeNamespace, "pdfaType");
        description.AddAttribute("rdf:about", CStringValue(""));
        CXmlElementScope scope(description, document);
        CXmlElementScope schemas(CXmlName("pdfaExtension:schemas"), document);
        CXmlElementScope bag(CXmlName("rdf:Bag"), document);
        CXmlElement item("rdf:li", "rdf:parseType", CStringValue("Resource"));
        CXmlElementScope itemScope(item, document);
        WriteTextElement(document, "pdfaSchema:schema", "ZUGFeRD PDFA Extension Schema");
        WriteTextElement(document, "pdfaSchema:namespaceURI", InvoiceNamespace);
        WriteTextElement(document, "pdfaSchema:prefix", "zf");
        // Declared after the three text elements, so these are already closed and stay siblings of
        // the property list. The four entries below go into the sequence.
        CXmlElementScope property(CXmlName("pdfaSchema:property"), document);
        CXmlElementScope sequence(CXmlName("rdf:Seq"), document);
        WriteInvoiceProperty(document, "DocumentFileName", "name of the embedded XML invoice file");
        WriteInvoiceProperty(document, "DocumentType", "INVOICE");
        WriteInvoiceProperty(document, "Version", "The actual version of the ZUGFeRD data");
        WriteInvoiceProperty(document, "ConformanceLevel", "The conformance level of the ZUGFeRD data");
    }
    // The braces above have closed the schema description by now; without them this element would
    // be nested inside it.
    CRootXmlElement values("rdf:Description", InvoiceNamespace, "zf");
    values.AddAttribute("zf:DocumentFileName", CStringValue(info.InvoiceDocumentFileName));
    values.AddAttribute("zf:DocumentType", CStringValue(info.InvoiceDocumentType));
    values.AddAttribute("zf:ConformanceLevel", CStringValue(info.InvoiceConformanceLevel));
    values.AddAttribute("zf:Version", CStringValue(info.InvoiceVersion));
    values.AddAttribute("rdf:about", CStringValue(""));
    CXmlElementScope scope(values, document);
}

// The standard bias of the local zone: its offset outside daylight saving
// time, the smaller of the offsets of January and July of the year.
std::int32_t StandardBias(const Tsl::CTime& now)
{
    Tsl::SYSTEMTIME_t fields{};
    if (!now.GetAsSystemTime(fields))
        TSL_INTERNAL_ERROR();
    // Sampling January and July covers both hemispheres, as daylight saving time is in force in at
    // most one of them. Offsets of 60 and 120 minutes give the smaller, 60, and so a bias of -60.
    const Tsl::CTime january(fields.wYear, 1, 1);
    const Tsl::CTime july(fields.wYear, 7, 1);
    const int offset = std::min(january.GetLocalOffset(), july.GetLocalOffset());
    // The sign flips because an offset counts minutes ahead of UTC, while a bias counts minutes
    // that UTC is ahead.
    return -offset;
}

} // namespace

CMetadataCreatorImpl::CMetadataCreatorImpl() = default;

Tsl::CUnicodeString CMetadataCreatorImpl::FormatXmpDateWithBias(const Tsl::CTime& time, std::int32_t biasMinutes)
{
    // Shifts the time by the bias and then formats it as if it were GMT, so the digits show the
    // local clock without using the machine's own zone.
    const Tsl::CTime local = time - Tsl::CTimeSpan(0, 0, biasMinutes, 0);
    Tsl::CString text = local.FormatGmt("%Y-%m-%dT%H:%M:%S");
    const std::int32_t magnitude = std::abs(biasMinutes);
    // The sign is the reverse of the bias: 300 gives -05:00 and -330 gives +05:30. A bias of 0
    // takes the plus branch and gives +00:00.
    text += Tsl::CString::Format("%c%2.2d:%2.2d", biasMinutes > 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text.ToUnicode(0);
}

Tsl::CUnicodeString CMetadataCreatorImpl::FormatXmpDate(const Tsl::CTime& time, std::int32_t mode)
{
    switch (mode) {
    case XmpDateUtc:
        return time.FormatGmt("%Y-%m-%dT%H:%M:%SZ").ToUnicode(0);
    case XmpDateLocalStandard:
        // The bias comes from the current year and not from the year of the given time. A summer
        // date is thus also shown in standard time.
        return FormatXmpDateWithBias(time, StandardBias(Tsl::CTime::GetCurrentTime()));
    case XmpDateLocalInForce:
        // Takes the offset in force now, so two dates in one packet get the same offset even if
        // daylight saving time changed between them.
        return FormatXmpDateWithBias(time, -Tsl::CTime::GetCurrentTime().GetLocalOffset());
    default:
        TSL_INTERNAL_ERROR();
    }
}

Tsl::CUnicodeString CMetadataCreatorImpl::CreateDocumentId()
{
    Tsl::CPtr<CGuidBasedIdentifierBody> body(new CGuidBasedIdentifierBody());
    body->Guid = CreateNewGuid();
    const Tsl::CUnicodeString text = GuidToUnicodeString(body->Guid);
    // The first and last characters, the braces around the GUID text, are cut off below. A text
    // shorter than 3 characters would leave nothing between them.
    if (text.GetLength() < 3)
        TSL_INTERNAL_ERROR();
    // A text of 38 characters keeps the 36 in the middle.
    return Tsl::CUnicodeString(u"uuid:") + text.Mid(1, text.GetLength() - 2);
}

void CMetadataCreatorImpl::WriteMetadata(AutoTypified::ITypifiedItem* metadataStream)
{
    if (!metadataStream)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IPdfObject> object = metadataStream->GetObject();
    if (!object)
        TSL_INTERNAL_ERROR();
    // Everything that can fail on the caller's settings is settled before
    // the stream's data is replaced.
    const CMetadataInfo info = m_info;
    // Keeps the later lookup at PdfaLevel - 1 within the table; 0 is allowed and skips that block.
    if (info.PdfaLevel < 0 || info.PdfaLevel > HighestPdfaLevel)
        TSL_INTERNAL_ERROR();
    // Checked here even though FormatXmpDate rejects other modes too, since that method is not
    // called when both dates are zero.
    if (m_options < XmpDateUtc || m_options > XmpDateLocalInForce)
        TSL_INTERNAL_ERROR();
    const bool hasCreationDate = !info.CreationDate.IsZero();
    const bool hasModificationDate = !info.ModificationDate.IsZero();
    const Tsl::CUnicodeString creationDate = hasCreationDate ? FormatXmpDate(info.CreationDate, m_options) : u"";
    const Tsl::CUnicodeString modificationDate =
        hasModificationDate ? FormatXmpDate(info.ModificationDate, m_options) : u"";
    // A new identifier is made on each call, so writing the same properties twice gives packets
    // that differ in it.
    const Tsl::CUnicodeString documentId = CreateDocumentId();

    // From this point the earlier stream data is gone, so a failure further down cannot bring it
    // back.
    Tsl::CPtr<Tsl::CBaseFile> file(new CPdfObjectFile(object->CreateEmptyStream()));
    CXMPDocument document("x:xmpmeta", CStringValue(XmpMetaNamespace));
    document.Attach(file, ExportUtils::CTextFormat(ExportUtils::CTextFormat::KindUtf8, 0, true),
                    ExportUtils::LineEndCrLf);
    // The root element is started by hand and not by a scope; the block below makes sure rdf:RDF
    // has ended before Close finishes the document.
    document.WriteStartElement(document.GetRootElement(), true);
    {
        CRootXmlElement rdf("rdf:RDF", CStringValue(RdfNamespace));
        CXmlElementScope rdfScope(rdf, document);

        WriteDublinCore(document, info);
        // Either text brings in the block, and both elements are then written, so one of them may
        // be empty.
        if (!info.Producer.IsEmpty() || !info.Keywords.IsEmpty()) {
            CRdfDescription description(PdfNamespace, "pdf");
            CXmlElementScope scope(description, document);
            WriteTextElement(document, "pdf:Producer", CStringValue(info.Producer));
            WriteTextElement(document, "pdf:Keywords", CStringValue(info.Keywords));
        }
        // A date alone is enough to open this block. CreatorTool is then written even when empty,
        // while a zero date is left out.
        if (!info.CreatorTool.IsEmpty() || hasCreationDate || hasModificationDate) {
            CRdfDescription description(XmpNamespace, "xmp");
            CXmlElementScope scope(description, document);
            WriteTextElement(document, "xmp:CreatorTool", CStringValue(info.CreatorTool));
            if (hasCreationDate)
                WriteTextElement(document, "xmp:CreateDate", CStringValue(creationDate));
            if (hasModificationDate)
                WriteTextElement(document, "xmp:ModifyDate", CStringValue(modificationDate));
        }
        {
            CRdfDescription description(XmpMMNamespace, "xmpMM");
            CXmlElementScope scope(description, document);
            WriteTextElement(document, "xmpMM:DocumentID", CStringValue(documentId));
        }
        if (info.PdfaLevel != 0) {
            const TPdfaLevel& level = PdfaLevels[info.PdfaLevel - 1];
            CRdfDescription description(PdfaIdNamespace, "pdfaid");
            // Both values are attributes, so they must be added before the scope opens the
            // element; the description has no child elements.
            description.AddIntAttribute("pdfaid:part", level.part);
            description.AddAttribute("pdfaid:conformance", CStringValue(level.conformance));
            CXmlElementScope scope(description, document);
        }
        if (info.IsPdfE) {
            CRdfDescription description(ExportUtils::PdfEIdNamespace, ExportUtils::PdfEIdPrefix);
            CXmlElementScope scope(description, document);
            WriteTextElement(document, ExportUtils::PdfEVersionElement, ExportUtils::PdfEVersionValue);
        }
        // Only the low byte of HasInvoice counts: 1 writes the invoice blocks, while 0x100 is
        // treated as not set.
        if ((info.HasInvoice & 0xFF) != 0)
            WriteInvoiceSchemas(document, info);
    }
    // Runs after the rdf scope has closed, so the end of rdf:RDF comes before the end of the
    // packet.
    document.Close();
}

// Must run before these classes are created by name, as CICCProfilesManager does for the ICC
// profile creator. The caller's type value is passed on unchanged for all three classes.
void RegisterMetadataClasses(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CMetadataCreatorImpl>(MetadataCreatorClassName, type);
    Tsl::RegisterClass<CIICCProfileCreatorImpl>(ICCProfileCreatorClassName, type);
    Tsl::RegisterClass<CCIDSetProcessorImpl>(CIDSetProcessorClassName, type);
}

} // namespace Quillon
