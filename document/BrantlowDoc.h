// The job document: one object per open job file (".qrvdat"). It owns every
// object of the job and the open job storage, and opens, reads, writes, saves
// and closes the job file. No window code: the program's doc/view binding
// lives in document/ui/ and calls these methods.
//
//   BrantlowDoc.cpp  construction, destruction, path parts, small services
//   JobFile.cpp      open, create and read (and the one-time migration of
//                    an older job's side files)
//   JobSave.cpp      write, save, Save As and close
//   JobStreams.cpp   the streams the document reads and writes itself
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/AttributeTable.h"
#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "core/Text.h"
#include "document/JobStreams.h"
#include "document/KeptDamage.h"
#include "document/SubsystemHooks.h"
#include "platform/Storage.h"

// Texts shown by the job file operations (also used by the archive).
namespace document {
inline constexpr const char* kNoPrivileges =
    "You either don't have sufficient privelidges to open the file\nOr it is already open in "
    "another application such as QRV, Brantlow etc";
inline constexpr const char* kAlreadyOpen =
    "The file is already open in another application such as QRV, Brantlow etc";
inline constexpr const char* kDoesNotExist =
    "The File %s does not exist.\r\n Do you wish to create a new job?";
inline constexpr const char* kCannotCreate =
    "Unable to open or create storage file for data %s Is your data folder Read Only!";
inline constexpr const char* kCannotCreateNew =
    "Unable to create new storage file for data %s Is your data folder Read Only!";
inline constexpr const char* kCannotCreateSurface =
    "Unable to open or create surface storage file for data";
inline constexpr const char* kCannotCreateSideStream =
    "Problem creating empty file %s in structured storage";
inline constexpr const char* kNotAJobFile =
    "The file %s cannot be opened as a job file (%s).\nIt has been left as it is.";
inline constexpr const char* kPathTooLong =
    "The folder or name of the job %s is too long (at most 255 characters each).";
inline constexpr const char* kTempAccessDenied = "Cant open temp file - access denied";
inline constexpr const char* kTempInUse =
    "Backup temp file is already open in another application such as QRV, Brantlow etc";
inline constexpr const char* kCannotCreateTemp =
    "Unable to open or create backup storage file for data %s Is your data folder Read Only!";
inline constexpr const char* kExchangeFailed =
    "There has been an error saving the qrvdat file.\r\nPlease check using windows explorer.\r\n"
    "Look for .qrvdattemp .qrvdatbak and .qrvdatsave\r\nwhich can be renamed to the jobname.qrvdat";
inline constexpr const char* kStringsUnreadable =
    "The linework strings of this job could not be read completely.\nThe strings that could "
    "be read are shown; the stored strings are kept unless you agree to replace them.";
inline constexpr const char* kPointsUnreadable =
    "The points of this job could not be found: its \"database\" stream is missing or damaged, "
    "while its strings, attributes or surfaces refer to points.\nThe job is shown without "
    "points; it is kept as it is on disk unless you agree to replace it.";
inline constexpr const char* kPointsCutShort =
    "The points of this job end in an incomplete point record (%s bytes of it).\nThe whole "
    "records are read; the incomplete one cannot be, and is left out.";
inline constexpr const char* kReplaceDamagedJob =
    "The points of this job could not be read when it was opened.\nWriting the job now "
    "replaces its stored points, strings, attributes and surfaces with what it has now "
    "(no points).\nReplace the stored job?";
inline constexpr const char* kRestoreJob =
    "The File %s does not exist, but a copy of it was found:\r\n%s\r\nDo you wish to "
    "restore the job from this copy?";
inline constexpr const char* kCannotRestore =
    "The job could not be restored from %s.\r\nThe copy has been left as it is.";
inline constexpr const char* kReplaceStrings =
    "The linework strings stored in this job could not be read completely when it was opened.\n"
    "Replace them with the strings the job has now?";
inline constexpr const char* kModesSharedDamaged =
    "The angle and length unit settings of this job could not be read completely.\nThe "
    "settings that could be read are used; the stored settings are kept unless you agree to "
    "replace them when the job is saved.";
inline constexpr const char* kReplaceModesShared =
    "The angle and length unit settings stored in this job could not be read completely when "
    "it was opened.\nReplace them with the settings the job has now?";
inline constexpr const char* kPlotParametersDamaged =
    "The print settings of this job could not be read completely.\nThe settings that could be "
    "read are used; the stored settings are kept unless you agree to replace them when the job "
    "is saved.";
inline constexpr const char* kReplacePlotParameters =
    "The print settings stored in this job could not be read completely when it was opened.\n"
    "Replace them with the settings the job has now?";
}  // namespace document

// String-table ids used by the job file operations.
namespace document::jobid {
inline constexpr int kFileAlreadyExists = 2293;
inline constexpr int kTooManyOpenFiles = 2006;
inline constexpr int kPending = 2194;
inline constexpr int kInvalidFunction = 2056;
inline constexpr int kAccessDenied = 2358;
inline constexpr int kInsufficientMemory = 2060;
inline constexpr int kInvalidPointer = 2053;
inline constexpr int kInvalidFlag = 2057;
inline constexpr int kInvalidParameter = 2054;
inline constexpr int kInvalidName = 2055;
inline constexpr int kReverted = 2019;
inline constexpr int kReservedName = 2151;
inline constexpr int kCannotOpenDatabase = 2176;
inline constexpr int kCannotCreateDatabase = 2180;
inline constexpr int kSurfaceCommit = 2142;
inline constexpr int kJobCommit = 2143;
inline constexpr int kDatabaseCommit = 2144;
inline constexpr int kCopyToTemp = 2305;
inline constexpr int kCopyToNew = 2306;
}  // namespace document::jobid

namespace document {

// Unit command numbers.
inline constexpr int kCommandMeters = 32808;
inline constexpr int kCommandFeet = 32809;
inline constexpr int kCommandSurveyFeet = 32878;

}  // namespace document

class CBrantlowDoc {
public:
    // The program's maker, named in the surface list's limit message.
    static constexpr const char* kMakerName = "Quillmar Pty Ltd";
    // The result of AddPoint for a point the database refused.
    static constexpr std::int32_t kPointRefused = -1;

    CBrantlowDoc();
    // Runs the close (OnCloseDocument) when it has not run yet.
    ~CBrantlowDoc();
    CBrantlowDoc(const CBrantlowDoc&) = delete;
    CBrantlowDoc& operator=(const CBrantlowDoc&) = delete;

    // ---- framework steps --------------------------------------------------
    // A new document without a job file.
    bool OnNewDocument();
    // Opens and reads the job file at path; false when nothing was opened.
    bool OnOpenDocument(const std::string& path);
    // Same path as the document's: save. Another path: Save As. False with
    // no job storage open.
    bool OnSaveDocument(const std::string& path);
    // The close-time sequence: units to the settings, save, folders and the
    // surface list freed, the copy through the temporary file and the
    // exchange. Runs once; the destructor runs it when nobody did.
    void OnCloseDocument();

    // ---- open, create, read (JobFile.cpp) -----------------------------------
    bool OpenOrCreateJobFile(const std::string& path);
    bool LoadJob();
    bool OpenJobStorage();
    bool ReadJob();
    // Copies a file into a new stream of the storage; a missing file is skipped.
    void CopyFileToStream(platform::Storage& storage, const std::string& streamName,
                          const std::string& filePath);
    // The engine part of New: creates the job file at path unless it exists
    // (an existing job is not replaced). The caller then opens it as a
    // document. False when nothing usable is there.
    static bool CreateJobFile(const std::string& path);
    // The job path New makes from the path chosen in its dialog: trimmed,
    // the file name (never the folder) lower-cased, ".qrvdat" appended when
    // the path does not contain it.
    static std::string NewJobPath(const std::string& chosen);

    // ---- write, save, close (JobSave.cpp) --------------------------------------
    // False when a part could not write itself (it has said why).
    bool WriteJob();
    // Save (command 57603): a save of the document's own path when a job
    // storage is open.
    bool OnFileSave();
    // The engine part of Save As (command 57604) with the path chosen in the
    // dialog: ".qrvdat" appended unless it ends in it, then the save.
    bool SaveAs(const std::string& chosenPath);
    // Adds a labelled copy of the job to its archive file (document/JobArchive.cpp).
    // True when the copy reached the archive, or when `onlyWhenChanged` and
    // the job is the same as the archive's newest copy (the save's copy: no
    // copy is added then); otherwise its message was shown. The oldest copies
    // go once the archive holds more than the setting allows.
    bool ArchiveJob(const std::string& label, bool onlyWhenChanged = false);
    // The copy of the job the archive's newest copy holds, as far as the
    // document knows: the job's fingerprint when it made the copy or found
    // it the same as the job, and the archive file's identity and state then.
    struct ArchivedJob {
        std::string fingerprint;
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t seconds = 0, nanoseconds = 0;
    };

    // ---- the document's own streams (JobStreams.cpp) ------------------------------
    void SaveStrings();
    std::int32_t ReadStrings();
    bool ReadModesShared();
    bool ReadPlotParameters();
    void WriteModesShared();
    void WritePlotParameters();
    void WriteVersion();
    // Whether the "strings" stream of the job could not be read completely.
    bool AreStringsDamaged() const { return m_stringsDamage.IsDamaged(); }

    // ---- path parts ----------------------------------------------------------
    const char* GetDrive() const { return m_strDrive.c_str(); }
    const char* GetDirectory() const { return m_strDirectory.c_str(); }
    const char* GetJobName() const { return m_strJobName.c_str(); }
    const std::string& GetPathName() const { return m_strPathName; }
    // The document names the job file at path from now on.
    void SetJobPath(const std::string& path);
    // Splits a path into folder (with its trailing '/') and the file name
    // without extension; the drive is always empty here.
    static void SplitJobPath(const std::string& path, std::string& drive, std::string& folder,
                             std::string& name, std::string& extension);

    // ---- services ------------------------------------------------------------
    std::int32_t AddPoint(const std::string& layerName, std::int32_t number, double x, double y,
                          float height, const std::string& code, const std::string& description,
                          std::int32_t tag, float chainage, float offset, float designHeight,
                          std::uint8_t flags, std::int32_t unused, bool resort);
    // Takes ownership of the store.
    void AddStringsToFolder(CStringStore* store, std::int32_t replaceSameName,
                            std::int32_t skipIdentical);
    CStringStore* FindStringFolder(const std::string& name) const;
    void CleanStrings();
    // The unit commands' engine part: all three unit codes to the code
    // (0 metres, 1 feet, 4 US survey feet) and the code to the settings.
    void SetLengthUnit(std::int32_t code);
    // Runs the unit command of that number (kCommandMeters, ...).
    void RunUnitCommand(int command);
    // The length unit code a unit command sets (0 metres, 1 feet, 4 US survey
    // feet); -1 for any other command.
    static int UnitCodeOfCommand(int command);

    // ---- state -------------------------------------------------------------------
    bool HasJobStorage() const { return m_pJobStorage != nullptr; }
    platform::Storage* GetJobStorage() const { return m_pJobStorage.get(); }
    platform::Storage* GetSurfaceStorage() const { return m_pSurfaceStorage.get(); }
    platform::Stream* GetDatabaseStream() const { return m_pDatabaseStream.get(); }
    // Drops the surface storage, the database stream and the job storage
    // (the file is unlocked). The point database is detached.
    void ReleaseStorages();
    bool IsJobRead() const { return m_bJobRead; }
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    bool IsClosed() const { return m_bClosed; }
    // The object of a part that plugs in (null when its subsystem supplies none).
    CJobPartObject* GetJobPart(document::JobPart part) const;
    // Whether the last save's commit of the job storage failed.
    bool LastCommitFailed() const { return m_bCommitFailed; }
    // Whether the job's points could not be read although other streams refer
    // to them (then nothing is written back unless the user agrees).
    bool ArePointsDamaged() const { return m_bPointsDamaged; }
    // Whether the user was asked about and agreed to replacing damaged strings.
    void SetOverwriteDamagedStrings(bool overwrite) { m_stringsDamage.Answer(overwrite); }

    // For tests: replaces rename() in the exchange at close.
    using RenameFunction = int (*)(const char* from, const char* to);
    static void SetRenameFunctionForTesting(RenameFunction rename);

    // ---- members, in the order they are built ------------------------------------------
    // 1. the current surface model
    std::unique_ptr<CJobPartObject> m_pModel;
    // 2-4. the job storage, the storage "surface" and the stream "database"
    std::shared_ptr<platform::Storage> m_pJobStorage;
    std::shared_ptr<platform::Storage> m_pSurfaceStorage;
    std::shared_ptr<platform::Stream> m_pDatabaseStream;
    // 5-7.
    CPointDatabase m_points;
    CAttributeTable m_attributes;
    CLayerTable m_layers;
    // 8-15.
    std::unique_ptr<CJobPartObject> m_pDrains;
    std::unique_ptr<CJobPartObject> m_pPipes;
    std::unique_ptr<CJobPartObject> m_pBanks;
    std::unique_ptr<CJobPartObject> m_pAllwayStops;
    std::unique_ptr<CJobPartObject> m_pAllwayOutlets;
    std::unique_ptr<CJobPartObject> m_pBackgroundImages;
    std::unique_ptr<CJobPartObject> m_pCatchmentAreas;
    std::unique_ptr<CJobPartObject> m_pField;
    // 16-17. path parts: drive (empty here), folder with trailing '/', job name
    std::string m_strDrive;
    std::string m_strDirectory;
    std::string m_strJobName;
    // 18.
    std::string m_strArchiveLabel;
    // 19.
    std::int16_t m_nCurrentSurface = 1;
    // 20.
    core::StringFolderList m_folders;
    // 21-23.
    std::int32_t m_nAngleFormat = 0;
    std::int32_t m_nModeValue = 0;
    std::int32_t m_nLengthUnit = 0;   // import dialogs, surface colours
    std::int32_t m_nLengthUnit2 = 0;  // the working unit
    std::int32_t m_nLengthUnit3 = 0;  // applied when a job is read
    // 24.
    document::PlotParameters m_plot;
    // 25.
    std::set<std::int32_t> m_selectedTriangles;
    // 26.
    std::unique_ptr<CJobPartObject> m_pContours;
    // 27-28.
    std::uint8_t m_bWriteBeforeArchive = 1;
    std::uint8_t m_bDrawing = 0;
    // 29.
    std::unique_ptr<CJobPartObject> m_pSurfaceList;
    // 30.
    bool m_bJobRead = false;

private:
    // The document's path name ("framework" path).
    std::string m_strPathName;
    bool m_bModified = false;
    bool m_bClosed = false;
    bool m_bCommitFailed = false;
    // The strings, unit settings and print settings as stored, when they
    // could not be read completely.
    document::KeptDamage m_stringsDamage;
    document::KeptDamage m_modesDamage;
    document::KeptDamage m_plotDamage;
    bool m_bPointsDamaged = false;
    // -1 not asked yet, 0 keep the stored job, 1 replace it.
    int m_bOverwriteDamagedJob = -1;
    // What the archive's newest copy holds, as far as this document knows
    // (JobArchive.cpp). The document's own, so that a document closed late
    // (after the program's statics are gone) still archives.
    ArchivedJob m_archived;

    // Whether the job may be written to its file: always, unless its points
    // were damaged and the user does not agree (asked once).
    bool MayWriteJob();
    bool HasPointDependentData() const;
    // A missing job with a copy left beside it by an interrupted close: asks
    // and restores. 1 restored, 0 declined or failed (told), -1 no copy there.
    int OfferRestore(const std::string& path);

    // The archive's memory of its newest copy (JobArchive.cpp).
    void RememberArchived(const std::string& archivePath, std::string fingerprint);
    bool StillArchived(const std::string& archivePath, const std::string& fingerprint) const;
    // After the parts are read: streams of the root no list names are offered
    // to the parts that keep lists of named objects.
    void TakeUnlistedObjects();

    bool SaveToOwnPath();
    bool SaveToOtherPath(const std::string& path);
    void ExchangeWithTemporary();
    // Empties the target and copies the job storage into it, then commits it.
    bool CopyJobInto(platform::Storage& target) const;
    void ShowOpenFailure(platform::StorageError error, const std::string& path) const;
    void WireStore(CStringStore& store);
    std::unique_ptr<CJobPartObject> MakePart(document::JobPart part);
};
