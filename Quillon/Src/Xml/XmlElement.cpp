/*
 * Builds XML elements in memory and ties their end tags to C++ scopes. Attributes gather in a
 * vector until Freeze, after which adding one is an internal error; a root turns its schema
 * locations into an attribute just before that. An element holds one text, and GetText tells
 * whether it is still owed, which is how a scope learns what to write before the end tag. The
 * writing itself is left to the CXmlDocument passed in.
 */
#include "Xml/XmlElement.h"

#include "Xml/XmlDocument.h"
#include "Tsl/Exception.h"

#include <algorithm>

namespace ExportUtils {

// CXmlElement

CXmlElement::CXmlElement(const CXmlName& name) : m_name(name) {}

CXmlElement::CXmlElement(const CXmlName& name, const CXmlName& attributeName, const CStringValue& value)
    : m_name(name)
{
    if (name.IsEmpty() || attributeName.IsEmpty())
        TSL_INTERNAL_ERROR();
    AddAttribute(attributeName, value);
}

CXmlElement::CXmlElement(const CXmlName& name, const CXmlName& attributeName, std::int32_t value) : m_name(name)
{
    if (name.IsEmpty() || attributeName.IsEmpty())
        TSL_INTERNAL_ERROR();
    AddIntAttribute(attributeName, value);
}

CXmlElement::~CXmlElement() = default;

void CXmlElement::CheckAddable(const CXmlName& name) const
{
    if (m_frozen || name.IsEmpty())
        TSL_INTERNAL_ERROR();
}

void CXmlElement::AddAttribute(const CXmlName& name, const CStringValue& value)
{
    CheckAddable(name);
    CXmlAttribute attribute;
    attribute.Name = name;
    attribute.TextValue = value;
    // A repeated name is accepted here; HasUniqueAttributeNames is the check that finds it.
    m_attributes.push_back(std::move(attribute));
}

void CXmlElement::AddIntAttribute(const CXmlName& name, std::int32_t value)
{
    CheckAddable(name);
    CXmlAttribute attribute;
    attribute.Name = name;
    attribute.Kind = CXmlAttribute::SignedInteger;
    attribute.SignedValue = value;
    m_attributes.push_back(std::move(attribute));
}

void CXmlElement::AddAttributeList(const CXmlName& name, const std::vector<CStringValue>& values)
{
    CStringValue joined;
    for (const CStringValue& value : values) {
        // Nothing precedes the first value: "a" and "b" give "a b". An empty list still adds the
        // attribute, with an empty value.
        if (!joined.IsEmpty())
            joined.AppendSpace();
        CStringValue::Append(joined, value);
    }
    AddAttribute(name, joined);
}

void CXmlElement::AddRectAttributes(const CXmlRect& rect)
{
    AddIntAttribute("l", rect.Left);
    AddIntAttribute("t", rect.Top);
    AddIntAttribute("r", rect.Right);
    AddIntAttribute("b", rect.Bottom);
}

void CXmlElement::RemoveAttribute(const CXmlName& name)
{
    // Only the first match is removed, and a name that is not there is no error.
    const auto found = std::find_if(m_attributes.begin(), m_attributes.end(),
                                    [&](const CXmlAttribute& attribute) { return attribute.Name == name; });
    if (found != m_attributes.end())
        m_attributes.erase(found);
}

void CXmlElement::SetText(const CStringValue& text, bool withStartTag, bool preserveSpaces)
{
    if (m_text || m_closed || (m_frozen && withStartTag))
        TSL_INTERNAL_ERROR();
    const bool addSpaceAttribute = preserveSpaces && text.HasSignificantSpaces();
    // A text kept for the end tag may be set after freezing, but not when it needs "xml:space",
    // because that attribute belongs to the start tag.
    if (addSpaceAttribute && m_frozen)
        TSL_INTERNAL_ERROR();
    m_text = std::make_unique<CStringValue>(text);
    m_textWithStartTag = withStartTag;
    if (addSpaceAttribute)
        AddAttribute(XmlSpaceAttribute, CStringValue(PreserveValue));
}

CStringValue CXmlElement::GetText() const
{
    // Before freezing, the text is returned whichever tag it goes with. Afterwards one meant for
    // the start tag counts as written, and one kept for the end tag is returned until MarkClosed.
    if (m_frozen && (m_textWithStartTag || m_closed))
        return {};
    return m_text ? *m_text : CStringValue();
}

void CXmlElement::Freeze(CXmlDocument*)
{
    if (m_frozen)
        TSL_INTERNAL_ERROR();
    m_frozen = true;
}

bool CXmlElement::HasUniqueAttributeNames() const
{
    if (m_attributes.size() < 2)
        return true;
    std::vector<CStringValue> names;
    for (const CXmlAttribute& attribute : m_attributes)
        names.push_back(attribute.Name);
    // Sorting a copy of the names puts equal ones side by side, so a single pass finds a duplicate
    // and the attributes keep their order.
    std::sort(names.begin(), names.end(),
              [](const CStringValue& a, const CStringValue& b) { return CStringValue::Compare(a, b) < 0; });
    return std::adjacent_find(names.begin(), names.end()) == names.end();
}

// CRootXmlElement

CRootXmlElement::CRootXmlElement(const CXmlName& name, const CStringValue& namespaceUri, const CStringValue& prefix,
                                 const CStringValue& schemaLocation)
    : CXmlElement(name)
{
    AddNamespace(namespaceUri, prefix.IsEmpty() ? name.GetPrefix() : prefix, schemaLocation);
}

void CRootXmlElement::AddNamespace(const CStringValue& uri, const CStringValue& prefix,
                                   const CStringValue& schemaLocation)
{
    // Prefix "w" gives "xmlns:w", an empty one plain "xmlns". AddAttribute below runs before the
    // push, so a frozen element is refused with m_namespaces unchanged.
    Tsl::CString attributeName(XmlnsPrefix);
    if (!prefix.IsEmpty())
        attributeName += ":" + prefix.ToString8();
    if (!CStringValue::IsAscii(attributeName) || !CXmlName::IsValidName(attributeName))
        TSL_INTERNAL_ERROR();
    AddAttribute(CXmlName(attributeName), uri);
    m_namespaces.push_back({prefix, uri, schemaLocation});
}

bool CRootXmlElement::HasSchemaLocations() const
{
    return std::any_of(m_namespaces.begin(), m_namespaces.end(),
                       [](const CXmlNamespace& entry) { return !entry.SchemaLocation.IsEmpty(); });
}

bool CRootXmlElement::HasXsiNamespace() const
{
    const CStringValue xsi(XsiPrefix);
    return std::any_of(m_namespaces.begin(), m_namespaces.end(),
                       [&](const CXmlNamespace& entry) { return entry.Prefix.ToUnicode() == xsi.ToUnicode(); });
}

void CRootXmlElement::Freeze(CXmlDocument*)
{
    if (HasSchemaLocations()) {
        // AddNamespace grows m_namespaces, which inside the loop below could invalidate its
        // iterators. The entry added here has no schema location, so the loop passes over it.
        if (!HasXsiNamespace())
            AddNamespace(CStringValue(XmlSchemaInstanceNamespace), CStringValue(XsiPrefix));
        CStringValue locations;
        for (const CXmlNamespace& entry : m_namespaces) {
            if (entry.SchemaLocation.IsEmpty())
                continue;
            if (!locations.IsEmpty())
                locations.AppendSpace();
            // Builds pairs: "u1" with "a.xsd" and "u2" with "b.xsd" give "u1 a.xsd u2 b.xsd".
            CStringValue::Append(locations, entry.Uri);
            locations.AppendSpace();
            CStringValue::Append(locations, entry.SchemaLocation);
        }
        AddAttribute(XsiSchemaLocationAttribute, locations);
    }
    // Comes last because AddNamespace and AddAttribute refuse a frozen element.
    SetFrozen();
}

// CXmlElementScope

CXmlElementScope::CXmlElementScope(CXmlElement& element, CXmlDocument& document, bool newLineFirst)
    : m_entry{element.GetName(), element.IsRoot()}, m_document(&document), m_newLineFirst(newLineFirst)
{
    // If this raises, the scope was never made and its destructor does not run, so no end tag is
    // tried.
    document.WriteStartElement(element, newLineFirst);
    // Read after the start tag, so that text which went out with it is not written twice. The
    // scope holds its own name and text and no pointer to the element, so a deferred text set
    // later is not seen. The document must outlive the scope.
    m_pendingText = element.GetText();
}

CXmlElementScope::CXmlElementScope(const CXmlName& name, CXmlDocument& document, bool newLineFirst)
    : m_entry{name, false}, m_document(&document), m_newLineFirst(newLineFirst)
{
    CXmlElement element(name);
    document.WriteStartElement(element, newLineFirst);
}

CXmlElementScope::~CXmlElementScope()
{
    try {
        // Nested scopes end in reverse order of their making, which is the order the document's
        // stack demands.
        m_document->WriteEndElement(m_entry, m_newLineFirst, m_pendingText);
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        Tsl::Warning(e);
    }
}

} // namespace ExportUtils
