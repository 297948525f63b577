/*
 * Resets an import record through two tables of member pointers, so that the source column mapping
 * and the row values can be reset apart. InitUserDataIndexes walks the table of index members, and
 * ClearUserData walks the table of texts and then sets the flags itself. Between rows only the
 * second is needed, as the mapping outlives a row.
 */
#include "KordonixDB/Records.h"

namespace KordonixDB {

namespace {

using U = TUserData;

// A new index member of TUserData must be entered here too, or InitUserDataIndexes leaves its old
// column number in a reused record. Zero would not do as the reset value, since it can be a
// column.
constexpr int U::*kIndexFields[] = {&U::FIRSTNAMEind,   &U::MIDDLENAMEind,
                                    &U::LASTNAMEind,    &U::FulNameind,
                                    &U::EmpCommentind,  &U::KeyCommentind,
                                    &U::Key2Commentind, &U::Key3Commentind,
                                    &U::TabNumberind,   &U::Adressind,
                                    &U::PositionInd,    &U::KeyInd,
                                    &U::Key2Ind,        &U::Key3Ind,
                                    &U::SiteCodInd,     &U::SiteCod2Ind,
                                    &U::FotoFileInd,    &U::FotoInd,
                                    &U::GroupInd,       &U::PhoneInd,
                                    &U::EmailInd,       &U::KeyStartInd,
                                    &U::KeyEndInd,      &U::Key2StartInd,
                                    &U::Key2EndInd,     &U::SchedulesInd,
                                    &U::AcsLevelInd,    &U::LockInd,
                                    &U::KxEmpIdInd,     &U::KxOperatorInd,
                                    &U::AutoBrandind,   &U::AutoNameInd,
                                    &U::AutoNumberInd,  &U::AutoColorInd,
                                    &U::AutoComentInd,  &U::LockValueInd,
                                    &U::SapGroupIdInd,  &U::SapParentGroupIdInd};

// The same rule holds for a new text member: left out here, it carries the value of one row into
// the next. DateFormat is in the table too, so it has to be set again after a clear.
QString U::*const kTextFields[] = {
    &U::Sid,        &U::FIRSTNAME,   &U::MIDDLENAME,      &U::LASTNAME,    &U::EmpComment,
    &U::KeyComment, &U::Key2Comment, &U::Key3Comment,     &U::TabNumber,   &U::Adress,
    &U::Groupid,    &U::OldGroupid,  &U::PositionId,      &U::key,         &U::key2,
    &U::key3,       &U::pin,         &U::Phone,           &U::Email,       &U::KeyStart,
    &U::KeyEnd,     &U::Key2Start,   &U::Key2End,         &U::DateFormat,  &U::SchedulesId,
    &U::AcsLevelId, &U::KxEmpId,     &U::KxOperatorId,    &U::AutoName,    &U::AutoNumber,
    &U::AutoColor,  &U::AutoComent,  &U::AutoBrand,       &U::AutoGroupID, &U::AutoId,
    &U::LockValue,  &U::SapGroupId,  &U::SapParentGroupId};

} // namespace

bool InitUserDataIndexes(TUserData& u) {
    for (int U::*f : kIndexFields)
        u.*f = -1;
    return true;
}

// The ids in the record, Sid among them, are emptied as well, so a caller that still needs one
// copies it first.
bool ClearUserData(TUserData& u) {
    for (QString U::*f : kTextFields)
        (u.*f).clear();
    u.ExsistingUser = false;
    u.ExsistingTab = false;
    u.NeedSyncGroup = false;
    u.IsNowLocked = false;
    return true;
}

} // namespace KordonixDB
