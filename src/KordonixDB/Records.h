#pragma once

#include <QList>
#include <QString>

// Records the database routines exchange with the import: values as text, the source
// column of each field (-1 when unmapped) and the outcome flags.
namespace KordonixDB {

struct TUserData {
    QString Sid;
    QString FIRSTNAME;
    QString MIDDLENAME;
    QString LASTNAME;
    QString EmpComment;
    QString KeyComment;
    QString Key2Comment;
    QString Key3Comment;
    QString TabNumber;
    QString Adress;
    int FIRSTNAMEind = -1;
    int MIDDLENAMEind = -1;
    int LASTNAMEind = -1;
    int FulNameind = -1;
    int EmpCommentind = -1;
    int KeyCommentind = -1;
    int Key2Commentind = -1;
    int Key3Commentind = -1;
    int TabNumberind = -1;
    int Adressind = -1;
    int PositionInd = -1;
    int KeyInd = -1;
    int Key2Ind = -1;
    int Key3Ind = -1;
    int SiteCodInd = -1;
    int SiteCod2Ind = -1;
    int FotoFileInd = -1;
    int FotoInd = -1;
    int GroupInd = -1;
    bool ExsistingUser = false;
    bool ExsistingTab = false;
    bool NeedSyncGroup = false;
    bool IsNowLocked = false;
    QString Groupid;
    QString OldGroupid;
    QString PositionId;
    QString key;
    QString key2;
    QString key3;
    QString pin;
    QString Phone;
    QString Email;
    QString KeyStart;
    QString KeyEnd;
    QString Key2Start;
    QString Key2End;
    QString DateFormat;
    int PhoneInd = -1;
    int EmailInd = -1;
    int KeyStartInd = -1;
    int KeyEndInd = -1;
    int Key2StartInd = -1;
    int Key2EndInd = -1;
    QString SchedulesId;
    int SchedulesInd = -1;
    QString AcsLevelId;
    QString KxEmpId;
    QString KxOperatorId;
    int AcsLevelInd = -1;
    int LockInd = -1;
    int KxEmpIdInd = -1;
    int KxOperatorInd = -1;
    QString AutoName;
    QString AutoNumber;
    QString AutoColor;
    QString AutoComent;
    QString AutoBrand;
    QString AutoGroupID;
    QString AutoId;
    int AutoBrandind = -1;
    int AutoNameInd = -1;
    int AutoNumberInd = -1;
    int AutoColorInd = -1;
    int AutoComentInd = -1;
    QString LockValue;
    int LockValueInd = -1;
    QString SapGroupId;
    QString SapParentGroupId;
    int SapGroupIdInd = -1;
    int SapParentGroupIdInd = -1;
};

struct TKeyData {
    QString key; // key number, decimal text
    QString keylast;
    QString KeyInd; // slot on the employee: "1", "2" or "3"
    QString KeyComment;
    QString StartDate; // yyyy-mm-dd or empty
    QString EndDate;
};

struct TPhoneNumber {
    QString CountryCode;
    QString CityCode;
    QString Number;
};

struct TAddField {
    QString FieldType;
    QString FieldId;
    QString FieldName;
};

struct TAccessLevelData {
    QString Sid;
    QString Name;
};

using TListUserData = QList<TUserData>;
using TListAddField = QList<TAddField>;
using TListAccessLevelData = QList<TAccessLevelData>;

// Every column index to -1; values untouched. Returns true.
bool InitUserDataIndexes(TUserData& u);
// Every text empty and the four flags false; column indexes untouched. Returns true.
bool ClearUserData(TUserData& u);

} // namespace KordonixDB
