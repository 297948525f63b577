# Cases left out when the Windows test programs run under Wine, with the reason; each is
# listed in docs/building-on-windows.md. KX_WINE_EXCLUDE_<program>: gtest filter patterns.

# The log folder and the paths in the analyses' logs are compared with Unix separators;
# the program writes native ones (C:\...) on Windows.
set(KX_WINE_EXCLUDE_test_shell LogFolder.DateTagAndFileName
  # libsodium's key file and its POSIX permissions; Windows protects with DPAPI.
  Secrets.KeyFileIsPrivateToTheUser Secrets.KeyFileOpenToOthersIsTightenedAndALinkIsRefused
  Secrets.ValueOfAnotherKeyReadsEmptyWithAReasonWithoutTheValue
  Settings.LegacyScrambledSecretsAreRead
  # Windows refuses to delete a file another handle holds open: the day's log file, held
  # by the program, cannot vanish underneath it there.
  LogFolder.ADayLogFileDeletedMeanwhileIsMadeAgainAtTheNextSave)
set(KX_WINE_EXCLUDE_test_analyses AttendanceRun.RowsAndLogOfAnInteractiveRun
  AbsentFromListRun.EmployeesMissingFromTheListBecomeCandidates)
# Sandbox paths of the cases are Unix paths (/opt/kx, /tmp/...).
set(KX_WINE_EXCLUDE_test_kordonixdb_pure ConnectionString.SandboxAndDirectOdbc
  ConnectionString.DataSourceFieldsRoundTrip)
# The QODBC cases register the host's SQLite ODBC driver for the process through unixODBC's
# ODBCSYSINI, which a Windows process cannot set, and hand it Windows paths.
set(KX_WINE_EXCLUDE_test_commands */QODBC */ODBC)
set(KX_WINE_EXCLUDE_test_kordonixdb */QODBC)
set(KX_WINE_EXCLUDE_test_group_analyses */QODBC)
set(KX_WINE_EXCLUDE_test_kordonixdb_odbc_trace QueryTimeout.*)
# The T-SQL check starts the host's node.
set(KX_WINE_EXCLUDE_test_kordonixdb_tsql SqlServerSyntax.*)
# The cases below serve TLS from the sandbox service inside the Windows program (or start
# acs-sandbox.exe): its certificates are made with the openssl command, and Wine's Schannel
# as a TLS server fails the handshake even with certificates made beforehand.
set(KX_WINE_EXCLUDE_test_service CurlTransport.* HttpsServer.* KXAPIGetVersion.* SandboxService.*
  AcsSandboxServe.*)
set(KX_WINE_EXCLUDE_test_e2e_analyses */CheckLogRun.*)
list(APPEND KX_WINE_EXCLUDE_test_analyses AttendanceWithService.*)
set(KX_WINE_EXCLUDE_test_e2e_import */ImportCase.RunsUnattended/base_station_*
  */ImportCase.RunsUnattended/candidates_*
  UnattendedImport.BaseStationRunsOfOneFileChangeNothingTheSecondTime UnattendedPreview.*)
set(KX_WINE_EXCLUDE_test_e2e_unattended_ends
  */UnattendedEnds.TheRunEndsWithItsLog/BaseStationFileWithoutRows)
# The listing rule of the dialogs off Windows, checked with the host's sqlite3; Windows keeps
# its native dialogs, whose locks are per handle.
set(KX_WINE_EXCLUDE_test_file_dialogs *)
# The corpus outcomes were recorded with libemf2svg and libwmf, whose sizes differ from GDI's.
set(KX_WINE_EXCLUDE_test_xls_corpus CorpusReplay.Metafiles)

# Every case needs the sandbox service (see test_service above).
set(KX_WINE_EXCLUDE_test_rights *)
