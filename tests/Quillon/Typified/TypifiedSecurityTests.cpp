// The generated security and signature dictionaries: their registration, key
// tables and operations, and the value kinds files hold (names where names
// stand, integers where integers stand, the security store's map of
// validation data by signature hash).
#include "Typified.CertificateSeedValueDictImpl.h"
#include "Typified.CryptFilterDictImpl.h"
#include "Typified.DSSDictImpl.h"
#include "Typified.DistinguishedNameDictImpl.h"
#include "Typified.DocMDPTransformParametersDictImpl.h"
#include "Typified.EncryptionDictImpl.h"
#include "Typified.FieldMdpTransformParametersDictImpl.h"
#include "Typified.LegalAttestationDictImpl.h"
#include "Typified.PKHandlerCryptFilterDictImpl.h"
#include "Typified.PermissionsDictImpl.h"
#include "Typified.PublicKeyEncryptionDictImpl.h"
#include "Typified.SecurityHandlerDictImpl.h"
#include "Typified.SignatureDictImpl.h"
#include "Typified.SignatureFieldLockDictImpl.h"
#include "Typified.SignatureFieldSeedValueDictImpl.h"
#include "Typified.SignatureHandlerDictImpl.h"
#include "Typified.SignatureReferenceDictImpl.h"
#include "Typified.TimeStampDictImpl.h"
#include "Typified.URTransformParametersDictImpl.h"
#include "Typified.VRIDictImpl.h"
#include "TypifiedTestSupport.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ValueTest::CValues;
using ValueTest::ExpectInternalError;

// Checks the typed wrappers for security and signature dictionaries against the raw PDF
// dictionaries beneath them. A typical case builds a dictionary by hand, wraps it in a typed class
// and compares the getters with what was put in. Cases that write then look in the raw dictionary
// for the kind and value stored. The wrapper and the test look at the same dictionary, so the
// order of reads and writes within a case matters: absent keys and defaults are checked before a
// setter fills them. The fixture supplies the document, its value builders and the factory; the
// registration and key table cases do without it.
class Security : public ::testing::Test, public CTypifiedDocument {};

// Pairs a registered name with a check of the concrete class, so a name bound to the wrong class
// fails as well as a name that is not registered.
TEST(TypifiedSecurityClasses, EachRegisteredNameCreatesItsClass)
{
    ExpectEachNameCreatesItsClass({
        {u"Typified.SignatureDict", IsA<CSignatureDictImpl>},
        {u"Typified.SignatureReferenceDict", IsA<CSignatureReferenceDictImpl>},
        {u"Typified.SignatureHandlerDict", IsA<CSignatureHandlerDictImpl>},
        {u"Typified.EncryptionDict", IsA<CEncryptionDictImpl>},
        {u"Typified.SecurityHandlerDict", IsA<CSecurityHandlerDictImpl>},
        {u"Typified.PublicKeyEncryptionDict", IsA<CPublicKeyEncryptionDictImpl>},
        {u"Typified.CryptFilterDict", IsA<CCryptFilterDictImpl>},
        {u"Typified.PKHandlerCryptFilterDict", IsA<CPKHandlerCryptFilterDictImpl>},
        {u"Typified.SignatureFieldLockDict", IsA<CSignatureFieldLockDictImpl>},
        {u"Typified.SignatureFieldSeedValueDict", IsA<CSignatureFieldSeedValueDictImpl>},
        {u"Typified.TimeStampDict", IsA<CTimeStampDictImpl>},
        {u"Typified.CertificateSeedValueDict", IsA<CCertificateSeedValueDictImpl>},
        {u"Typified.DistinguishedNameDict", IsA<CDistinguishedNameDictImpl>},
        {u"Typified.DocMDPTransformParametersDict", IsA<CDocMDPTransformParametersDictImpl>},
        {u"Typified.FieldMdpTransformParametersDict", IsA<CFieldMdpTransformParametersDictImpl>},
        {u"Typified.URTransformParametersDict", IsA<CURTransformParametersDictImpl>},
        {u"Typified.PermissionsDict", IsA<CPermissionsDictImpl>},
        {u"Typified.LegalAttestationDict", IsA<CLegalAttestationDictImpl>},
        {u"Typified.DSSDict", IsA<CDSSDictImpl>},
        {u"Typified.VRIDict", IsA<CVRIDictImpl>},
    });
    EXPECT_TRUE(CSignatureDictImpl::Landed);
}

// The handlers' own keys first, then those of the encryption dictionary.
TEST(TypifiedSecurityClasses, KeyTablesListTheKeysInOrder)
{
    using V = std::vector<std::string>;
    // The order of the rows is part of the expectation, since the vectors are compared element by
    // element. A key that moves fails here even when its text is unchanged.
    const V encryption{"Filter/0/r", "SubFilter/3", "V/4", "Length/0", "CF/5", "StmF/5", "StrF/5", "EFF/6"};
    EXPECT_EQ(KeyRows(CEncryptionDictImpl()), encryption);
    // Not const, because the eight encryption rows are appended to these eight. The handler's
    // table must therefore give sixteen rows, from R to EFF, with its own keys in front.
    V standard{"R/8/r", "O/0/r", "U/0/r", "OE/8", "UE/8", "P/0/r", "Perms/8", "EncryptMetadata/5"};
    standard.insert(standard.end(), encryption.begin(), encryption.end());
    EXPECT_EQ(KeyRows(CSecurityHandlerDictImpl()), standard);
    // The same pattern as the standard handler: Recipients and EncryptMetadata belong to the
    // public-key form and come ahead of the crypt filter's Type, CFM, AuthEvent and Length.
    EXPECT_EQ(KeyRows(CPKHandlerCryptFilterDictImpl()),
              (V{"Recipients/0/r", "EncryptMetadata/0", "Type/0", "CFM/0", "AuthEvent/0", "Length/0"}));
    EXPECT_EQ(KeyRows(CSignatureReferenceDictImpl()),
              (V{"Type/0", "TransformMethod/0/r", "TransformParams/0", "Data/0", "DigestMethod/0"}));
    // Only the number of keys is compared for the signature dictionary. Adding or removing a key
    // in its table means changing this number too.
    EXPECT_EQ(KeyRows(CSignatureDictImpl()).size(), 18u);
    // The handler dictionary has no keys of its own and takes none from the signature dictionary,
    // unlike the security handler, which carries the encryption rows.
    EXPECT_EQ(KeyRows(CSignatureHandlerDictImpl()).size(), 0u);
    EXPECT_EQ(KeyRows(CLegalAttestationDictImpl()).size(), 22u);
    EXPECT_EQ(KeyRows(CVRIDictImpl()), (V{"Type/0", "Cert/0", "CRL/0", "OCSP/0", "TU/8", "TS/8"}));
}

// The handler and the crypt filters are names in files: Filter /Standard,
// StmF /StdCF; the typed getters read them and the setters write names.
TEST_F(Security, HandlerAndCryptFilterNamesAreNamesWithTheirRawForms)
{
    // Length stands only inside the StdCF filter, and EFF and EncryptMetadata are left out, so the
    // reads below cover defaults as well as stored values.
    Tsl::CPtr<CPdfDictionary> dictionary =
        Dict({{"Filter", values.Name("Standard")}, {"V", CValues::Int(4)}, {"R", CValues::Int(4)},
              {"P", CValues::Int(-3904)}, {"StmF", values.Name("StdCF")}, {"StrF", values.Name("Identity")},
              {"CF", Dict({{"StdCF", Dict({{"CFM", values.Name("AESV2")}, {"Length", CValues::Int(16)}})}})}});
    Tsl::CPtr<CEncryptionDictImpl> encryption = Wrap<CEncryptionDictImpl>(dictionary.Get());
    EXPECT_EQ(encryption->GetFilter(), Tsl::CString("Standard"));
    EXPECT_EQ(encryption->GetV(), 4);
    // The 16 in the nested crypt filter must not be taken for the outer Length. The outer key is
    // missing, so the getter answers with its default of 40.
    EXPECT_EQ(encryption->GetLength(), 40); // absent
    // StdCF is a name chosen by the file and has no enum row, so the enum getter gives -1 and the
    // raw name has to come from GetStmFName. Identity does have a row, which is why StrF below
    // gives an enum value.
    EXPECT_EQ(encryption->GetStmF(), -1);
    EXPECT_EQ(encryption->GetStmFName(), Tsl::CString("StdCF"));
    EXPECT_EQ(encryption->GetStrF(), CryptFilterName_Identity);
    EXPECT_FALSE(encryption->HasEFF());
    // An absent name reads as an empty string, not as an error. HasEFF is what tells a caller that
    // the key is missing.
    EXPECT_EQ(encryption->GetEFFName(), Tsl::CString());
    ASSERT_EQ(encryption->GetCFEntryCount(), 1);
    EXPECT_EQ(encryption->GetCFEntryName(0), Tsl::CString("StdCF"));
    EXPECT_EQ(encryption->GetCFEntry(Tsl::CString("StdCF"))->GetCFM(), CryptFilterDictCFM_AESV2);
    // Gives the standard handler's view of the encryption dictionary, through which R and P can be
    // read. EncryptMetadata is absent from the dictionary and reads as true.
    Tsl::CPtr<ISecurityHandlerDict> standard = encryption->AsSecurityHandlerDict();
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->GetR(), 4);
    EXPECT_EQ(standard->GetP(), -3904);
    EXPECT_TRUE(standard->GetEncryptMetadata());

    // EFF was absent until now, so this setter has to add the key, while the next two replace
    // values already there. The raw dictionary is checked for the value's type as well as its
    // text, because a string holding StdCF would be the wrong kind.
    encryption->SetEFFName(Tsl::CString("StdCF"));
    encryption->SetFilter(Tsl::CString("Adobe.PubSec"));
    encryption->SetV(5);
    EXPECT_EQ(ValueAt(*dictionary, "EFF")->GetType(), PdfValueName);
    EXPECT_EQ(NameAt(*dictionary, "EFF"), "StdCF");
    EXPECT_EQ(NameAt(*dictionary, "Filter"), "Adobe.PubSec");
    EXPECT_EQ(ValueAt(*dictionary, "V")->GetType(), PdfValueInt); // an integer, as the handler reads it
    // Written through the handler's view and looked up in the dictionary built at the start, which
    // shows that both interfaces work on one dictionary and keep no separate copy of R.
    standard->SetR(6);
    EXPECT_EQ(ValueAt(*dictionary, "R")->GetType(), PdfValueInt);
    // The enum setter turns its value back into the name, so the file gets Identity and not a
    // number.
    encryption->SetStrF(CryptFilterName_Identity);
    EXPECT_EQ(NameAt(*dictionary, "StrF"), "Identity");
}

// Wrapping an encryption dictionary writes nothing (a SubFilter it holds
// stays); a new standard handler is made with /Filter /Standard.
TEST_F(Security, OnlyANewStandardHandlerTakesTheStandardFilter)
{
    // Filter is left out on purpose. If wrapping filled in the handler's default, the key would
    // turn up in this dictionary and the HasKey check would fail.
    Tsl::CPtr<CPdfDictionary> read = Dict({{"SubFilter", values.Name("adbe.pkcs7.s5")}});
    Tsl::CPtr<CSecurityHandlerDictImpl> handler = Wrap<CSecurityHandlerDictImpl>(read.Get());
    EXPECT_FALSE(read->HasKey(Tsl::CString("Filter")));
    EXPECT_EQ(NameAt(*read, "SubFilter"), "adbe.pkcs7.s5");
    Tsl::CPtr<ITypifiedItem> made;
    // Creation by name hands back the general item type, so the handler interface is reached by a
    // dynamic cast. A failed cast gives null, which the assertion catches before the getters are
    // called.
    Factory()->CreateTypifiedNew(made, Tsl::CUnicodeString(u"Typified.SecurityHandlerDict"));
    Tsl::CPtr<ISecurityHandlerDict> fresh = Tsl::CPtr<ISecurityHandlerDict>(dynamic_cast<ISecurityHandlerDict*>(made.Get()));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->GetFilter(), Tsl::CString("Standard"));
    EXPECT_FALSE(fresh->HasSubFilter());
}

TEST_F(Security, PublicKeyRecipientsAreAnArrayOrOneString)
{
    // Starts from the single-string form. It counts as one recipient, and the byte-string getter
    // succeeds only while the value has this form.
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Recipients", values.String("one")}});
    Tsl::CPtr<CPKHandlerCryptFilterDictImpl> filter = Wrap<CPKHandlerCryptFilterDictImpl>(dictionary.Get());
    EXPECT_EQ(filter->GetRecipientsKind(), PdfValueString);
    EXPECT_EQ(filter->GetRecipientsCount(), 1);
    CByteArray bytes;
    EXPECT_TRUE(filter->GetRecipientsAsByteString(bytes));
    EXPECT_EQ(Text(bytes), "one");
    // Appending to a single string changes the value into an array: "one" becomes the first
    // element and "two" lands at index 1. From then on GetRecipientsAsByteString returns false, so
    // callers must look at the kind or use the indexed getter.
    filter->AppendRecipients(Bytes("two"));
    EXPECT_EQ(filter->GetRecipientsKind(), PdfValueArray);
    EXPECT_FALSE(filter->GetRecipientsAsByteString(bytes));
    EXPECT_TRUE(filter->GetRecipientsAt(1, bytes));
    EXPECT_EQ(Text(bytes), "two");
    // EncryptMetadata is not in the dictionary, so this is the default.
    EXPECT_TRUE(filter->GetEncryptMetadata());
}

// The sub-filters of PAdES signatures and time-stamps, the SHA-2 digests and
// the usual handlers have rows; any other name keeps its raw form.
TEST_F(Security, SignatureFiltersSubFiltersAndDigestsOfCurrentSignatures)
{
    // Pairs a name as it stands in a file with the enum value expected for it. The last row has no
    // enum value and gives -1, while its raw name must still come back whole.
    const struct {
        const char* subFilter;
        std::int32_t value;
    } subFilters[] = {{"adbe.pkcs7.detached", 1}, {"ETSI.CAdES.detached", 3}, {"ETSI.RFC3161", 4}, {"adbe.x509.rsa_sha256", -1}};
    for (const auto& c : subFilters) {
        Tsl::CPtr<CPdfDictionary> dictionary =
            Dict({{"Filter", values.Name("Adobe.PPKLite")}, {"SubFilter", values.Name(c.subFilter)},
                  {"ByteRange", values.Array({CValues::Int(0), CValues::Int(10), CValues::Int(20), CValues::Int(5)})}});
        Tsl::CPtr<CSignatureDictImpl> signature = Wrap<CSignatureDictImpl>(dictionary.Get());
        // The sub-filter is streamed into the message so that a failure tells which row of the
        // table it came from.
        EXPECT_EQ(signature->GetSubFilter(), c.value) << c.subFilter;
        EXPECT_EQ(signature->GetSubFilterName(), Tsl::CString(c.subFilter));
        EXPECT_EQ(signature->GetFilter(), SignatureDictFilter_Adobe_PPKLite);
        EXPECT_EQ(signature->GetFilterName(), Tsl::CString("Adobe.PPKLite"));
        // The count is asserted before index 3 is read. A failed assertion leaves the whole test,
        // so later rows and the checks after the loop do not run either.
        ASSERT_EQ(signature->GetByteRangeCount(), 4);
        EXPECT_EQ(signature->GetByteRangeAt(3), 5);
    }
    Tsl::CPtr<CPdfDictionary> reference = Dict({{"TransformMethod", values.Name("DocMDP")}, {"DigestMethod", values.Name("SHA256")}});
    EXPECT_EQ(Wrap<CSignatureReferenceDictImpl>(reference.Get())->GetDigestMethod(), SignatureReferenceDictDigestMethod_SHA256);

    // Mixes known and unknown names. An unknown sub-filter keeps its place in the array and reads
    // as -1; it is not skipped, so indexes match the file.
    Tsl::CPtr<CPdfDictionary> seed = Dict({{"Filter", values.Name("Other.Handler")},
                                           {"SubFilter", values.Array({values.Name("ETSI.CAdES.detached"), values.Name("x")})}});
    Tsl::CPtr<CSignatureFieldSeedValueDictImpl> seedValue = Wrap<CSignatureFieldSeedValueDictImpl>(seed.Get());
    EXPECT_EQ(seedValue->GetFilter(), -1);
    EXPECT_EQ(seedValue->GetFilterName(), Tsl::CString("Other.Handler"));
    EXPECT_EQ(seedValue->GetSubFilterAt(0), SignatureFieldSeedValueDictSubFilter_ETSI_CAdES_detached);
    EXPECT_EQ(seedValue->GetSubFilterAt(1), -1);
    // The array already holds two names, so the new one goes to index 2. It is read back through
    // the general item interface, which gives the raw name and so shows what the enum value was
    // written as.
    seedValue->AppendSubFilter(SignatureFieldSeedValueDictSubFilter_ETSI_RFC3161);
    Tsl::CString last;
    Tsl::CheckedCast<CTypifiedItem>(seedValue.Get())->GetNameAt(Tsl::CString("SubFilter"), 2, last);
    EXPECT_EQ(last, Tsl::CString("ETSI.RFC3161"));

    Tsl::CPtr<CPdfDictionary> certificate = Dict({{"SignaturePolicyHashAlgorithm", values.Name("SHA512")}});
    EXPECT_EQ(Wrap<CCertificateSeedValueDictImpl>(certificate.Get())->GetSignaturePolicyHashAlgorithm(),
              CertificateSeedValueDictSignaturePolicyHashAlgorithm_SHA512);
}

// The seed value's MDP map holds integers and writes integers.
TEST_F(Security, SeedValueMdpEntriesAreIntegers)
{
    // Starts empty, so the count of 0 comes from a missing map. The HasMDP check follows the count
    // because counting must not create the map.
    Tsl::CPtr<CPdfDictionary> dictionary = Dict();
    Tsl::CPtr<CSignatureFieldSeedValueDictImpl> seed = Wrap<CSignatureFieldSeedValueDictImpl>(dictionary.Get());
    EXPECT_EQ(seed->GetMDPEntryCount(), 0);
    EXPECT_FALSE(seed->HasMDP()); // a read made nothing
    // The first entry creates the map. It is stored as an indirect object, so the MDP key itself
    // holds a reference and not a dictionary.
    seed->SetMDPEntry(Tsl::CString("P"), 2);
    EXPECT_EQ(ValueAt(*dictionary, "MDP")->GetType(), PdfValueObjRef);
    EXPECT_EQ(seed->GetMDPEntry(Tsl::CString("P")), 2);
    EXPECT_EQ(seed->GetMDPEntryName(0), Tsl::CString("P"));
    // ValueAt on MDP gives the reference, as checked above. The item's own lookup is used here
    // because it gives the dictionary behind it, where the entry's type can be checked.
    const CPdfDictionary* map = Tsl::CheckedCast<CTypifiedItem>(seed.Get())->GetConstDictionaryValue(Tsl::CString("MDP"));
    ASSERT_TRUE(map);
    EXPECT_EQ(ValueAt(*map, "P")->GetType(), PdfValueInt);
}

// A certificate seed value's SubjectDN holds dictionaries of attributes.
TEST_F(Security, SubjectNamesAreDictionariesOfAttributes)
{
    // The second element is a string on purpose. It counts towards the two elements, but asking
    // for it as a name dictionary gives null, so a caller looping over the count must check each
    // result.
    Tsl::CPtr<CPdfDictionary> dictionary = Dict(
        {{"SubjectDN", values.Array({Dict({{"CN", values.String("Alice")}, {"O", values.String("Quill")}}), values.String("x")})}});
    Tsl::CPtr<CCertificateSeedValueDictImpl> certificate = Wrap<CCertificateSeedValueDictImpl>(dictionary.Get());
    ASSERT_EQ(certificate->GetSubjectDNCount(), 2);
    Tsl::CPtr<IDistinguishedNameDict> name = certificate->GetSubjectDNAt(0);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->GetAttributeCount(), 2);
    EXPECT_EQ(name->GetAttributeEntry(Tsl::CString("CN")), Tsl::CUnicodeString(u"Alice"));
    EXPECT_EQ(name->GetAttributeKeyAt(1), Tsl::CString("O"));
    EXPECT_FALSE(certificate->GetSubjectDNAt(1)); // a string is no dictionary
    // The new dictionary goes to index 2, behind the attribute dictionary and the string. It is
    // filled through the returned object and read back through the certificate, which shows that
    // it is already attached when it is returned.
    Tsl::CPtr<IDistinguishedNameDict> added = certificate->AppendNewSubjectDN(false);
    added->SetAttributeEntry(Tsl::CString("C"), Tsl::CUnicodeString(u"CH"));
    EXPECT_EQ(certificate->GetSubjectDNAt(2)->GetAttributeEntry(Tsl::CString("C")), Tsl::CUnicodeString(u"CH"));
}

// VRI maps the hashes of signatures to their validation data.
TEST_F(Security, TheSecurityStoreKeepsValidationDataBySignatureHash)
{
    // Forty hex digits, the length of a SHA-1 digest written in hex. The key is compared as plain
    // text.
    const char hash[] = "0123456789ABCDEF0123456789ABCDEF01234567";
    // One indirect object is placed in both the store's Certs and the entry's Cert, as a store
    // shares a certificate between signatures. The getters have to follow the reference.
    Tsl::CPtr<CPdfValue> certificate = Ref(5, Dict());
    Tsl::CPtr<CPdfDictionary> store = Dict(
        {{"Type", values.Name("DSS")},
         {"VRI", Dict({{hash, Dict({{"Type", values.Name("VRI")}, {"Cert", values.Array({certificate})}})}})},
         {"Certs", values.Array({certificate})}});
    Tsl::CPtr<CDSSDictImpl> dss = Wrap<CDSSDictImpl>(store.Get());
    ASSERT_EQ(dss->GetVRIEntryCount(), 1);
    EXPECT_EQ(dss->GetVRIEntryName(0), Tsl::CString(hash));
    Tsl::CPtr<IVRIDict> vri = dss->GetVRIEntry(Tsl::CString(hash));
    ASSERT_TRUE(vri);
    EXPECT_EQ(vri->GetCertCount(), 1);
    EXPECT_TRUE(vri->GetCertAt(0));
    EXPECT_EQ(dss->GetCertsCount(), 1);
    // An unknown hash gives null. CreateVRIEntry is the call that adds an entry, after which the
    // same lookup succeeds.
    EXPECT_FALSE(dss->GetVRIEntry(Tsl::CString("FFFF")));
    Tsl::CPtr<IVRIDict> made = dss->CreateVRIEntry(Tsl::CString("FFFF"));
    // The result is not needed here. The entry is fetched again below, and its OCSP count of 1
    // shows that the append reached the stored dictionary.
    made->AppendNewOCSP();
    EXPECT_EQ(dss->GetVRIEntryCount(), 2);
    EXPECT_EQ(dss->GetVRIEntry(Tsl::CString("FFFF"))->GetOCSPCount(), 1);
}

// Reading transform parameters through a reference leaves V and Type as the
// file holds them; DocMDP's P is an integer.
TEST_F(Security, TransformParametersAreReadAsTheyStand)
{
    // The two parameter dictionaries lack different keys: this one has V but no Type, the next has
    // Type but no V. Between them they reveal a read that adds either key, and the 1.1 reveals one
    // that overwrites V.
    Tsl::CPtr<CPdfDictionary> docMdp = Dict({{"P", CValues::Int(1)}, {"V", values.Name("1.1")}});
    Tsl::CPtr<CPdfDictionary> ur = Dict({{"Type", values.Name("TransformParams")}, {"Form", values.Array({values.Name("Add"), values.Name("FillIn")})}});
    Tsl::CPtr<CPdfDictionary> signature =
        Dict({{"Reference", values.Array({Dict({{"TransformMethod", values.Name("DocMDP")}, {"TransformParams", docMdp}}),
                                          Dict({{"TransformMethod", values.Name("UR3")}, {"TransformParams", ur}})})}});
    Tsl::CPtr<CSignatureDictImpl> read = Wrap<CSignatureDictImpl>(signature.Get());
    Tsl::CPtr<ISignatureReferenceDict> first = read->GetReferenceAt(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetTransformMethod(), SignatureReferenceDictTransformMethod_DocMDP);
    // The caller picks the getter that fits the transform method read just before. TransformParams
    // has one getter for each kind of parameters.
    Tsl::CPtr<IDocMDPTransformParametersDict> permissions = first->GetTransformParamsAsDocMDPTransformParametersDict();
    ASSERT_TRUE(permissions);
    EXPECT_EQ(permissions->GetP(), 1);
    EXPECT_TRUE(permissions->HasV());
    Tsl::CPtr<IURTransformParametersDict> rights = read->GetReferenceAt(1)->GetTransformParamsAsURTransformParametersDict();
    ASSERT_EQ(rights->GetFormCount(), 2);
    EXPECT_EQ(rights->GetFormAt(1), URTransformParametersDictForm_FillIn);
    // a read through the wrong alternative writes nothing either
    read->GetReferenceAt(0)->GetTransformParamsAsURTransformParametersDict();
    // These checks come after the reads, wrong alternative included, and look at the dictionaries
    // built above. The reference dictionary is checked too, since it was also wrapped without a
    // Type.
    EXPECT_EQ(NameAt(*docMdp, "V"), "1.1");
    EXPECT_FALSE(docMdp->HasKey(Tsl::CString("Type")));
    EXPECT_FALSE(ur->HasKey(Tsl::CString("V")));
    EXPECT_FALSE(ValueAt(*signature, "Reference")->AsArray()->GetAt(0)->AsDictionary()->HasKey(Tsl::CString("Type")));
    EXPECT_EQ(Wrap<CDocMDPTransformParametersDictImpl>(Dict().Get())->GetP(), 2); // absent: the default level

    // New parameters are made with their kind and version names.
    Tsl::CPtr<ISignatureReferenceDict> added = read->AppendNewReference(false);
    // Unlike the reads above, creation does write: Type and V are there before a setter is called,
    // and only Action is set by hand.
    Tsl::CPtr<IFieldMdpTransformParametersDict> fields = added->CreateTransformParamsAsFieldMdpTransformParametersDict(false);
    fields->SetAction(FieldMdpTransformParametersDictAction_Include);
    const CPdfDictionary* made =
        Tsl::CheckedCast<CTypifiedItem>(fields.Get())->GetDictionary();
    EXPECT_EQ(NameAt(*made, "Type"), "TransformParams");
    EXPECT_EQ(NameAt(*made, "V"), "1.2");
    EXPECT_EQ(NameAt(*made, "Action"), "Include");
    Tsl::CPtr<IDocMDPTransformParametersDict> level = added->CreateTransformParamsAsDocMDPTransformParametersDict(false);
    level->SetP(3);
    EXPECT_EQ(ValueAt(*Tsl::CheckedCast<CTypifiedItem>(level.Get())->GetDictionary(), "P")->GetType(), PdfValueInt);
}

TEST_F(Security, PermissionsAndAttestationsReadTheirValues)
{
    // DocMDP is an indirect signature dictionary and UR3 is a name where a dictionary belongs. The
    // typed getter gives null for UR3 although HasUR3 is true, so presence of the key does not
    // promise a usable value.
    Tsl::CPtr<CPdfValue> signature = Ref(7, Dict({{"Filter", values.Name("Adobe.PPKLite")}}));
    Tsl::CPtr<CPdfDictionary> perms = Dict({{"DocMDP", signature}, {"UR3", values.Name("x")}});
    Tsl::CPtr<CPermissionsDictImpl> permissions = Wrap<CPermissionsDictImpl>(perms.Get());
    ASSERT_TRUE(permissions->GetDocMDP());
    EXPECT_EQ(permissions->GetDocMDP()->GetFilter(), SignatureDictFilter_Adobe_PPKLite);
    EXPECT_FALSE(permissions->GetUR3());
    EXPECT_TRUE(permissions->HasUR3());
    Tsl::CPtr<CLegalAttestationDictImpl> legal =
        Wrap<CLegalAttestationDictImpl>(Dict({{"TrueTypeFonts", CValues::Real(2)}, {"JavaScriptActions", CValues::Int(3)}}).Get());
    EXPECT_EQ(legal->GetTrueTypeFonts(), 2); // a real that holds a whole number
    EXPECT_EQ(legal->GetJavaScriptActions(), 3);
    // An absent flag reads as false here, whereas an absent EncryptMetadata reads as true; the
    // default belongs to the key.
    EXPECT_FALSE(legal->GetOptionalContent());
}

TEST_F(Security, LocksAndTimeStampsReadTheirValues)
{
    Tsl::CPtr<CSignatureFieldLockDictImpl> lock = Wrap<CSignatureFieldLockDictImpl>(
        Dict({{"Action", values.Name("Include")}, {"Fields", values.Array({values.String("a"), values.String("b")})}}).Get());
    EXPECT_EQ(lock->GetAction(), SignatureFieldLockDictAction_Include);
    EXPECT_EQ(lock->GetFieldsAt(1), Tsl::CUnicodeString(u"b"));
    // Fields has two elements, so the valid indexes are 0 and 1. Setting index 2 raises an
    // internal error and does not extend the array.
    ExpectInternalError([&] { lock->SetFieldsAt(2, Tsl::CUnicodeString(u"c")); });
    Tsl::CPtr<CTimeStampDictImpl> stamp =
        Wrap<CTimeStampDictImpl>(Dict({{"URL", values.String("http://tsa.example/")}, {"Ff", CValues::Int(1)}}).Get());
    EXPECT_EQ(stamp->GetURL(), Tsl::CString("http://tsa.example/"));
    EXPECT_EQ(stamp->GetFf(), 1);
}

} // namespace
