#pragma once
// The crash report upload: one HTTP/1.1 multipart/form-data POST to "/plenor_error.php" on the
// configured report server, built from the report and handed to GlobalHttpTransfer.
//
// Rules kept here:
// - Nothing is sent unless a report server is configured (CrashCatcher::reportServer, from the
//   environment variable TOVINA_REPORT_SERVER) and the user asked for it twice in the report
//   windows. The request carries no credentials.
// - Values go into the form as they are; when a value contains the boundary line, the request
//   takes another boundary (the fixed one with a counter appended) so no value can end a part.
// - The attachment is read from disk as bytes, NUL bytes included, outside the demo stream.

#include <map>
#include <string>

namespace Dovra {

constexpr const char* UploadBoundary = "---------------------------7d3e1f30eec";

struct CrashUploadForm {
    std::map<std::string, std::string> fields; // the application's own, in name order
    std::string productName;
    std::string productVersion;
    std::string userText;
    std::string errorTitle;
    std::string errorText;
    bool attachDemo = false;
    std::string attachment; // the file's bytes
};

// What the upload says of the application when it runs in the crash reporter, without an
// application object (CrashReporter.h fills it from the crash record).
struct CrashReportFacts {
    bool known = false;
    std::string productName;
    std::string productVersion;
    std::map<std::string, std::string> fields;
};
CrashReportFacts& CrashUploadFacts();

// The whole request: head and body.
std::string BuildCrashReportUpload(const CrashUploadForm& form, const std::string& server);

// The upload thread's work: builds the request from the catcher's state and starts the transfer.
void ReportUploadProc();

// Connects the report windows to the upload (start, poll, reset, abort).
void ConnectCrashUpload();

} // namespace Dovra
