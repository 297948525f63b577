// Requests of the twelve operations against committed envelopes, and the lenient reader.
#include "ServiceTestSupport.h"
#include "service/ContractMemberError.h"
#include "service/ServiceConnection.h"
#include "service/ServiceError.h"
#include "shell/Clock.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The directory comes from a macro supplied by the build, which must expand to a string literal
// for QStringLiteral to accept it.
const QString kGoldenDir = QStringLiteral(KX_SERVICE_GOLDEN_DIR);
// The ids mix braced with plain and upper case with lower case, so the committed envelopes pin how
// each form is written into a request.
const QString kBraced = u"{0F8E2C41-7A3B-4D5E-9C1F-2B6A8D4E0C13}"_s;
const QString kPlain = u"5d2c9b7e-1f4a-4e8b-a3c6-9e0d1b2f4a68"_s;
const QString kGroup = u"{A1B2C3D4-E5F6-4788-99AA-BBCCDDEEFF00}"_s;
const QString kLevel1 = u"7C1E5A90-3B2D-4F6E-8A1C-0D9E8F7A6B5C"_s;
const QString kLevel2 = u"{2E4F6A8C-0B1D-4E3F-9A5B-7C9D1E3F5A7B}"_s;

// Request headers carry times, so a running clock would make a request differ from its committed
// envelope on each run.
struct PinnedClock {
    PinnedClock() {
        Clock::setSource([] {
            return QDateTime(QDate(2024, 5, 1), QTime(10, 15, 30, 250), QTimeZone(3 * 3600));
        });
    }
    ~PinnedClock() { Clock::setSource({}); }
};

// file names the envelope and the test, while operation names the SOAP action and the response
// wrapper. They differ for variants: "GetVariable-nil" is still a call to GetVariable.
struct GoldenCase {
    const char* file;
    const char* operation;
    bool configuration; // ILNetworkConfigurationService
    // Must send exactly one request, on the interface that configuration selects, since the test
    // attaches the header to that channel alone and expects a single post.
    std::function<void(ServiceConnection&)> call;
};

// Covers the forms a member can take in a save request: plain text, an empty element, text with
// markup characters that need escaping, an integer, and either a value or an explicit nil for the
// position.
AcsEmployeeSaveData employeeData(bool withPosition) {
    AcsEmployeeSaveData d;
    d.set(u"LastName"_s, u"Петров"_s);
    d.set(u"FirstName"_s, u"Иван"_s);
    d.set(u"SecondName"_s, QString()); // empty patronymic: an empty element
    d.set(u"Comment"_s, u"склад <2> & \"офис\""_s);
    d.setInt(u"PINCode"_s, 1234);
    if (withPosition)
        d.set(u"EmployeePositionID"_s, u"{3C5E7A9B-1D2F-4A6B-8C0D-E1F2A3B4C5D6}"_s);
    else
        d.setNil(u"EmployeePositionID"_s);
    return d;
}

// Every member set, in an order of its own: the envelope has them in wire order.
AcsEmployeeSaveData everyEmployeeMember() {
    AcsEmployeeSaveData d;
    d.setBool(u"IsChangePin"_s, true);
    d.setBool(u"IsChangeLocked"_s, false);
    d.set(u"EmployeePositionID"_s, u"{3C5E7A9B-1D2F-4A6B-8C0D-E1F2A3B4C5D6}"_s);
    d.set(u"ResidentialAddress"_s, u"home"_s);
    d.set(u"RegistrationAddress"_s, u"reg"_s);
    d.set(u"PassportNumber"_s, u"4510 123456"_s);
    d.set(u"PassportIssue"_s, u"issue"_s);
    d.set(u"PINCodeUnderPressureDescription"_s, u"alarm"_s);
    d.setInt(u"PINCodeUnderPressure"_s, 654321);
    d.set(u"PINCodeDescription"_s, u"pin"_s);
    d.setInt(u"PINCode"_s, 123456);
    d.set(u"DateOfIssue"_s, u"2010-02-03T00:00:00.000+03:00"_s);
    d.set(u"Authority"_s, u"УФМС"_s);
    d.set(u"SecondName"_s, u"Сергеевич"_s);
    d.setInt(u"Number"_s, 7);
    d.set(u"LastName"_s, u"Петров"_s);
    d.setBool(u"IsLocked"_s, true);
    d.set(u"FirstName"_s, u"Иван"_s);
    d.set(u"Comment"_s, u"c"_s);
    return d;
}

AcsKeySaveData everyKeyMember() {
    AcsKeySaveData k;
    k.set(u"StartDate"_s, u"2024-05-01T00:00:00.000+03:00"_s);
    k.set(u"Name"_s, u"key"_s);
    k.setInt(u"KeyNumber"_s, 4660123456LL);
    for (int f = 5; f >= 1; --f) {
        k.setBytes(u"Finger%1_Template"_s.arg(f), QByteArray(1, char(f)) + "\x10\x20");
        k.setBytes(u"Finger%1_Image"_s.arg(f), QByteArray(1, char(f)) + "\xFF");
    }
    k.set(u"EndDate"_s, u"2026-05-01T00:00:00Z"_s);
    k.set(u"Description"_s, u"card"_s);
    k.set(u"CardTypeName"_s, u"EM-Marine"_s);
    k.set(u"CardTypeID"_s, u"{6B8D0F2A-4C6E-4A8B-9D1F-3A5C7E9B1D3F}"_s);
    return k;
}

const std::vector<GoldenCase>& goldenCases() {
    static const std::vector<GoldenCase> cases = {
        {"GetVariable", "GetVariable", false,
         [](ServiceConnection& c) { c.network().GetVariable(u"Version"_s); }},
        {"GetVariable-nil", "GetVariable", false,
         [](ServiceConnection& c) { c.network().GetVariable(std::nullopt); }},
        {"GetAcsEmployee", "GetAcsEmployee", false,
         [](ServiceConnection& c) { c.network().GetAcsEmployee(kBraced); }},
        {"GetAcsKeysForEmployee", "GetAcsKeysForEmployee", false,
         [](ServiceConnection& c) { c.network().GetAcsKeysForEmployee(kPlain); }},
        {"AddAccessLevelsToEmployeeWithPeriod", "AddAccessLevelsToEmployeeWithPeriod", true,
         [](ServiceConnection& c) {
             std::vector<AccessLevelPeriod> levels;
             levels.emplace_back(kLevel1, u"2025-12-31T23:59:59"_s);
             levels.emplace_back(kLevel2, std::nullopt);
             c.configuration().AddAccessLevelsToEmployeeWithPeriod(kBraced, levels, false);
         }},
        {"AddAccessLevelsToEmployeeWithPeriod-empty", "AddAccessLevelsToEmployeeWithPeriod", true,
         [](ServiceConnection& c) {
             c.configuration().AddAccessLevelsToEmployeeWithPeriod(
                 kPlain, std::vector<AccessLevelPeriod>{}, false);
         }},
        {"GetAccessLevelsByEmployeeID", "GetAccessLevelsByEmployeeID", true,
         [](ServiceConnection& c) {
             c.configuration().GetAccessLevelsByEmployeeID(
                 kBraced, 0, -1, AccessLevelSortedColumn::None, SortOrder::None,
                 AccessLevelsOwner::Self);
         }},
        {"SetUseEmployeeParentAccessLevel", "SetUseEmployeeParentAccessLevel", true,
         [](ServiceConnection& c) {
             c.configuration().SetUseEmployeeParentAccessLevel(kBraced, false, false);
         }},
        {"AddAcsEmployee", "AddAcsEmployee", true,
         [](ServiceConnection& c) {
             const AcsEmployeeSaveData d = employeeData(false);
             c.configuration().AddAcsEmployee(kGroup, &d);
         }},
        {"MoveEmployeesToGroup", "MoveEmployeesToGroup", true,
         [](ServiceConnection& c) {
             c.configuration().MoveEmployeesToGroup(kGroup, QStringList{kBraced});
         }},
        {"SaveAcsEmployee", "SaveAcsEmployee", true,
         [](ServiceConnection& c) {
             const AcsEmployeeSaveData d = employeeData(true);
             c.configuration().SaveAcsEmployee(kPlain, &d);
         }},
        {"SaveAcsEmployee-every-member", "SaveAcsEmployee", true,
         [](ServiceConnection& c) {
             const AcsEmployeeSaveData d = everyEmployeeMember();
             c.configuration().SaveAcsEmployee(kPlain, &d);
         }},
        {"ForceAssignAcsKeyForEmployee-every-member", "ForceAssignAcsKeyForEmployee", true,
         [](ServiceConnection& c) {
             const AcsKeySaveData k = everyKeyMember();
             c.configuration().ForceAssignAcsKeyForEmployee(kPlain, 1, &k, false);
         }},
        {"SaveAcsEmployee-nil", "SaveAcsEmployee", true,
         [](ServiceConnection& c) { c.configuration().SaveAcsEmployee(kBraced, nullptr); }},
        {"LockAcsEmployee", "LockAcsEmployee", true,
         [](ServiceConnection& c) {
             c.configuration().LockAcsEmployee(QStringList{kBraced, kPlain}, true);
         }},
        {"RemoveAcsEmployee", "RemoveAcsEmployee", true,
         [](ServiceConnection& c) { c.configuration().RemoveAcsEmployee(kBraced); }},
        {"ForceAssignAcsKeyForEmployee", "ForceAssignAcsKeyForEmployee", true,
         [](ServiceConnection& c) {
             AcsKeySaveData k;
             k.setInt(u"KeyNumber"_s, 4660123456LL);
             k.set(u"StartDate"_s, u"2024-05-01T00:00:00.000+03:00"_s);
             k.set(u"EndDate"_s, u"2026-05-01T00:00:00Z"_s);
             c.configuration().ForceAssignAcsKeyForEmployee(kPlain, 1, &k, false);
         }},
    };
    return cases;
}

// A file that cannot be opened and an empty file both give an empty array; the caller treats
// either as a failure.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Has no state of its own; it only ties the parameter type to the test below.
class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, RequestMatchesCommittedEnvelope) {
    const GoldenCase& tc = GetParam();
    // Pinned before the connection is opened and attached, so the times in the security header are
    // the fixed ones.
    PinnedClock clock;
    Recorder rec;
    ServiceConnection conn(rec.factory());
    conn.open({u"acs.example:8443"_s, u"operator"_s, u"s3cret-pass"_s});
    // An empty wrapper is enough for these calls to return without a result. Its name must be the
    // operation plus "Response", because another name is reported as an unexpected response.
    rec.reply(soapResponse("<" + QByteArray(tc.operation) +
                           "Response xmlns=\"http://kordonix.local/LNetworkServer\"/>"));
    // The header waits on one channel only, so it has to be attached to the channel that the call
    // uses; otherwise the request would go out without it.
    if (tc.configuration)
        conn.attachToConfiguration();
    else
        conn.attachToNetwork();
    tc.call(conn);

    ASSERT_EQ(rec.posts->size(), 1u);
    const auto& post = rec.posts->front();
    EXPECT_EQ(post.url, u"https://acs.example:8443/LNetworkServer/LNetworkService.svc"_s);
    const QString iface =
        tc.configuration ? u"ILNetworkConfigurationService"_s : u"ILDataService"_s;
    // The action joins namespace, interface and operation, so it ends in
    // "ILDataService/GetVariable" for the first row. A row with the wrong configuration flag fails
    // here.
    EXPECT_EQ(QString::fromUtf8(post.soapAction), u"http://kordonix.local/LNetworkServer/"_s +
                                                      iface + u'/' +
                                                      QString::fromLatin1(tc.operation));

    const QString path = kGoldenDir + u'/' + QString::fromLatin1(tc.file) + u".xml"_s;
    // In update mode the envelope is written from the current request and then read back below, so
    // the comparison passes by construction and the new file has to be inspected by hand. The
    // inner scope closes the file before it is read.
    if (qEnvironmentVariableIsSet("KX_UPDATE_GOLDEN")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Passwords are redacted before writing, so none reaches a committed file. The comparison
        // redacts the live request in the same way.
        out.write(redactPasswords(post.body));
    }
    const QByteArray expected = canonicalXml(readFile(path));
    // Stops here when the envelope is missing, which gives a clear message in place of a long
    // mismatch against nothing.
    ASSERT_FALSE(expected.isEmpty()) << "missing or unreadable " << path.toStdString();
    // The password is checked apart so that a mismatch never prints it.
    EXPECT_TRUE(post.body.contains("<o:Password>s3cret-pass</o:Password>"));
    EXPECT_EQ(canonicalXml(redactPasswords(post.body)).toStdString(), expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Operations, Golden, ::testing::ValuesIn(goldenCases()),
                         [](const auto& info) {
                             std::string n = info.param.file;
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names, so "GetVariable-nil" becomes "GetVariable_nil".
                             // The file names must stay distinct after this replacement.
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// --- reading responses ------------------------------------------------------------

struct Fixture {
    Recorder rec;
    // Initialised from rec, so it has to be declared after it.
    ServiceConnection conn{rec.factory()};
    Fixture() { conn.open({u"h"_s, u"u"_s, u"p"_s}); }
};

TEST(ResponseReader, ReadsAnyXsiVersionAndSkipsUnknownMembers) {
    Fixture f;
    f.rec.reply(soapResponse(R"(
      <GetAcsEmployeeResponse xmlns="http://kordonix.local/LNetworkServer">
        <GetAcsEmployeeResult xmlns:a="urn:other-employee-ns" xmlns:x="http://www.w3.org/1999/XMLSchema-instance">
          <a:Comment x:nil="true"/>
          <a:FirstName>Иван</a:FirstName>
          <a:Shoesize>44</a:Shoesize>
          <a:LastName>Петров</a:LastName>
          <a:Unknown><a:Deep>1</a:Deep></a:Unknown>
          <a:ID>5d2c9b7e-1f4a-4e8b-a3c6-9e0d1b2f4a68</a:ID>
          <a:Position><a:ID>{3C5E7A9B-1D2F-4A6B-8C0D-E1F2A3B4C5D6}</a:ID><a:Extra/></a:Position>
        </GetAcsEmployeeResult>
      </GetAcsEmployeeResponse>)"));
    // The request asks for kBraced while the reply carries another id; the reader returns what the
    // reply holds and does not compare the two.
    const auto e = f.conn.network().GetAcsEmployee(kBraced);
    ASSERT_TRUE(e);
    // Nil and absent are separate states: Comment was sent with a nil attribute, here from the
    // 1999 schema namespace, while SecondName was not sent at all.
    EXPECT_EQ(e->presence(u"Comment"_s), Presence::Nil);
    EXPECT_EQ(e->text(u"FirstName"_s), u"Иван"_s);
    EXPECT_EQ(e->text(u"LastName"_s), u"Петров"_s);
    EXPECT_EQ(e->text(u"ID"_s), kPlain);
    EXPECT_EQ(e->presence(u"SecondName"_s), Presence::Absent);
    EXPECT_EQ(e->presence(u"PINCode"_s), Presence::Absent);
    // Nested contracts are read under the same rule: Position keeps its ID, and the unknown Extra
    // inside it is ignored.
    ASSERT_TRUE(e->nested(u"Position"_s));
    EXPECT_EQ(e->nested(u"Position"_s)->text(u"ID"_s), u"{3C5E7A9B-1D2F-4A6B-8C0D-E1F2A3B4C5D6}"_s);
}

TEST(ResponseReader, ResultsArraysAndNil) {
    Fixture f;
    // Keys with a 2001 xsi nil member; an empty and a nil result.
    f.rec.reply(
        soapResponse(R"(<GetAcsKeysForEmployeeResponse xmlns="http://kordonix.local/LNetworkServer">
        <GetAcsKeysForEmployeeResult xmlns:k="urn:k" xmlns:i="http://www.w3.org/2001/XMLSchema-instance">
          <k:AcsKeyInfo><k:Description i:nil="true"/><k:EndDate>2026-01-01T00:00:00</k:EndDate>
            <k:KeyNumber>123</k:KeyNumber><k:IndexNumber>1</k:IndexNumber></k:AcsKeyInfo>
          <k:Other/>
          <k:AcsKeyInfo><k:KeyNumber>456</k:KeyNumber><k:IndexNumber>2</k:IndexNumber></k:AcsKeyInfo>
        </GetAcsKeysForEmployeeResult></GetAcsKeysForEmployeeResponse>)"));
    f.rec.reply(soapResponse(R"(<GetVariableResponse xmlns="http://kordonix.local/LNetworkServer">
        <GetVariableResult xmlns:i="http://www.w3.org/2001/XMLSchema-instance" i:nil="true"/></GetVariableResponse>)"));
    f.rec.reply(
        soapResponse(R"(<GetVariableResponse xmlns="http://kordonix.local/LNetworkServer"/>)"));

    // Takes the first of the three queued replies; the two GetVariable calls below take the others
    // in order.
    const auto keys = f.conn.network().GetAcsKeysForEmployee(kPlain);
    ASSERT_TRUE(keys);
    // Three elements arrive but only two are AcsKeyInfo. The one named Other is skipped without
    // ending the list or leaving a gap.
    ASSERT_EQ(keys->size(), 2u);
    EXPECT_EQ((*keys)[0]->presence(u"Description"_s), Presence::Nil);
    EXPECT_EQ((*keys)[0]->text(u"EndDate"_s), u"2026-01-01T00:00:00"_s); // held as received
    EXPECT_EQ((*keys)[1]->text(u"KeyNumber"_s), u"456"_s);
    // This reply holds a result marked nil and the next one has no result element at all. Both
    // come back as no value, so a caller cannot tell them apart.
    EXPECT_FALSE(f.conn.network().GetVariable(u"Version"_s));
    EXPECT_FALSE(f.conn.network().GetVariable(u"Version"_s));
}

TEST(ResponseReader, FailuresCarryText) {
    struct Case {
        const char* name;
        HttpResponse reply;
        QString text;
    };
    // A fault takes precedence over the HTTP status: it is raised even with 200, and with 500 its
    // own text is reported. The status is used only when the body holds no fault. The last row is
    // refused for its declaration itself, before any entity matters.
    const std::vector<Case> cases = {
        {"fault", {500, soapFault("Пользователь не найден")}, u"Пользователь не найден"_s},
        {"fault with status 200", {200, soapFault("Timestamp expired")}, u"Timestamp expired"_s},
        {"status without fault", {503, "Service Unavailable"}, u"HTTP status 503"_s},
        {"not xml", {200, "<html><body>oops"}, u"The response is not well-formed XML"_s},
        {"wrong wrapper",
         {200, soapResponse("<OtherResponse/>")},
         u"Unexpected response to GetVariable"_s},
        {"external entity",
         {200, "<?xml version=\"1.0\"?><!DOCTYPE s:Envelope [<!ENTITY x SYSTEM "
               "\"file:///etc/passwd\">]>" +
                   soapResponse("<GetVariableResponse><GetVariableResult><Value>&x;</Value>"
                                "</GetVariableResult></GetVariableResponse>")},
         u"The response carries a document type declaration"_s},
    };
    for (const Case& c : cases) {
        // Each row opens its own connection, so a failure in one cannot affect the next.
        Fixture f;
        // Pushed directly because the row carries its own status along with the body.
        f.rec.replies->push_back(c.reply);
        try {
            f.conn.network().GetVariable(u"Version"_s);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ServiceError& e) {
            EXPECT_EQ(e.text(), c.text) << c.name;
        }
    }
}

TEST(ResponseReader, ReadContractWritesBackOnlyWhatItCarried) {
    // A tuple copied from a response keeps its end-date text; a contract copy is deep.
    LAccessLevelsData data;
    auto doc = XmlDocument::parse(R"(<r xmlns:l="urn:l"><l:AccessLevelsSlimInfo>
        <l:AcsAccessLevelSlimInfo><l:EndDate>2025-03-04T05:06:07.1234567+05:00</l:EndDate><l:Id>X1</l:Id>
          <l:IsRemoved>false</l:IsRemoved></l:AcsAccessLevelSlimInfo>
        </l:AccessLevelsSlimInfo><l:UseParentAccessLevel>true</l:UseParentAccessLevel></r>)");
    data.read(doc->root());
    // Copied before anything is read, so the checks below all go through the copy and cover its
    // nested items too.
    const LAccessLevelsData copy = data;
    const auto* items = copy.itemList(u"AccessLevelsSlimInfo"_s);
    ASSERT_TRUE(items && items->size() == 1);
    EXPECT_TRUE(copy.boolValue(u"UseParentAccessLevel"_s));
    // Count was not in the response and stays absent after reading and copying; it is not filled
    // in with a default.
    EXPECT_FALSE(copy.isPresent(u"Count"_s));
    // Refers to an item owned by copy, so it is valid only while copy lives.
    const DataContract& level = *items->front();
    AccessLevelPeriod p(level.text(u"Id"_s), level.value(u"EndDate"_s));
    // The text has seven fractional digits and its own offset. Passing it through QDateTime, which
    // holds milliseconds, would cut .1234567 to .123, so the value must travel as text.
    EXPECT_EQ(p.text(u"m_Item2"_s), u"2025-03-04T05:06:07.1234567+05:00"_s);
}

// The two calls fail for different reasons: Shoesize is not a member at all, while LastName is one
// but holds text and cannot be opened as a nested contract.
TEST(DataContractRule, UnknownMemberIsAProgrammingError) {
    AcsEmployeeSaveData d;
    EXPECT_THROW(d.set(u"Shoesize"_s, u"1"_s), ContractMemberError);
    EXPECT_THROW(d.contract(u"LastName"_s), ContractMemberError);
}

} // namespace
