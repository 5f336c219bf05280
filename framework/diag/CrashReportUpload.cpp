/*
 * Turns the crash catcher's report into one HTTP POST and runs it on a background thread.
 * ConnectCrashUpload fills the hooks: start launches ReportUploadProc, which gathers a form from
 * the live application or, without one, from CrashUploadFacts. BuildCrashReportUpload serialises
 * that form, and GlobalHttpTransfer takes the finished request. The hooks start and result share
 * one thread object under a mutex, and both join it before going on. Shared facts and the
 * catcher's fields are read without a lock, so they must be set before start.
 */
#include "framework/diag/CrashReportUpload.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "framework/core/DovraAppBase.h"
#include "framework/diag/CrashCatcher.h"
#include "framework/diag/CrashReportWindows.h"
#include "framework/diag/DeveloperDiagnostics.h"
#include "framework/diag/HTTPTransfer.h"

namespace Dovra {

namespace {

// Searches field names as well as values, since both are written into the body. The attachment
// counts only when it will be sent.
bool AnyValueHolds(const CrashUploadForm& form, const std::string& line) {
    auto holds = [&](const std::string& value) { return value.find(line) != std::string::npos; };
    for (const auto& [name, value] : form.fields) {
        if (holds(name) || holds(value)) return true;
    }
    return holds(form.productName) || holds(form.productVersion) || holds(form.userText) ||
           holds(form.errorTitle) || holds(form.errorText) ||
           (form.attachDemo && holds(form.attachment));
}

void AddPart(std::string& body, const std::string& boundary, const std::string& name,
             const std::string& value) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n";
    body += "\r\n" + value + "\r\n";
}

std::mutex UploadThreadLock;
std::thread UploadThread;

} // namespace

std::string BuildCrashReportUpload(const CrashUploadForm& form, const std::string& server) {
    std::string boundary = UploadBoundary;
    // The search includes the leading dashes, as they appear in the body. If the user text holds
    // "--" plus the fixed boundary, the first pass fails and n = 1 gives the same boundary ending
    // in "eec1", which is tested in turn.
    for (int n = 1; AnyValueHolds(form, "--" + boundary); ++n) {
        boundary = std::string(UploadBoundary) + std::to_string(n);
    }
    std::string body;
    for (const auto& [name, value] : form.fields) AddPart(body, boundary, name, value);
    AddPart(body, boundary, "prod", form.productName);
    AddPart(body, boundary, "version", form.productVersion);
    AddPart(body, boundary, "usertext", form.userText);
    AddPart(body, boundary, "errortitle", form.errorTitle);
    AddPart(body, boundary, "errortext", form.errorText);
    if (form.attachDemo) {
        body += "--" + boundary +
                "\r\nContent-Disposition: form-data; name=\"demofile\"; "
                "filename=\"tandil.dmo\"\r\n";
        body += "Content-Type: application/octet-stream\r\n\r\n";
        body += form.attachment;
        body += "\r\n";
    }
    // The two trailing dashes mark the end of the whole form; a part's opening line has none.
    body += "--" + boundary + "--\r\n";

    std::string head =
            "POST /plenor_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=";
    head += boundary;
    head += "\r\nUser-Agent: Mozilla/4.0 (compatible; tandil)\r\n";
    head += "Host: " + server + "\r\n";
    // Counts the body's bytes only, so the body has to be complete before the head is written.
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head + body;
}

CrashReportFacts& CrashUploadFacts() {
    // Created on first use and shared by reference: whoever fills it changes what the upload
    // thread reads.
    static CrashReportFacts facts;
    return facts;
}

void ReportUploadProc() {
    DovraAppBase* app = CrashCatcherApp;
    const CrashReportFacts& facts = CrashUploadFacts();
    if ((!app && !facts.known) || CrashCatcher::reportServer.empty()) {
        return;
    }
    CrashUploadForm form;
    if (app) {
        app->AddCrashUploadFields(form.fields);
        form.productName = app->productName;
        form.productVersion = app->productVersion;
    } else {
        form.fields = facts.fields;
        form.productName = facts.productName;
        form.productVersion = facts.productVersion;
    }
    form.userText = CrashCatcher::userText;
    form.errorTitle = CrashCatcher::errorTitle;
    form.errorText = CrashCatcher::errorText;
    form.attachDemo = CrashCatcher::attachDemo;
    if (form.attachDemo) {
        Buffer bytes;
        // Null without an application, and also when its diagnostics object is of another type;
        // both cases take the direct file read below.
        auto* diag = app ? dynamic_cast<DeveloperDiagnostics*>(app->diagnostics.get()) : nullptr;
        if (diag) {
            diag->ReadFileToBuffer(CrashCatcher::attachmentPath, bytes, true);
            if (bytes.Bytes()) {
                form.attachment.assign(reinterpret_cast<const char*>(bytes.Bytes()),
                                       static_cast<size_t>(bytes.ByteCount()));
            }
        } else {
            // The reporter reads the file from disk itself.
            std::ifstream in(CrashCatcher::attachmentPath, std::ios::binary);
            // A file that cannot be opened gives an empty string, and the demo part is then still
            // sent, with no content.
            form.attachment.assign(std::istreambuf_iterator<char>(in), {});
        }
    }
    GlobalHttpTransfer.SendRequest(CrashCatcher::reportServer,
                                   BuildCrashReportUpload(form, CrashCatcher::reportServer));
}

void ConnectCrashUpload() {
    CrashUploadHooks& hooks = CrashUpload();
    hooks.start = [] {
        std::lock_guard<std::mutex> hold(UploadThreadLock);
        // Assigning to a thread that is still joinable would terminate the process. Waiting with
        // the lock held cannot deadlock here, because ReportUploadProc never takes it.
        if (UploadThread.joinable()) UploadThread.join();
        UploadThread = std::thread(ReportUploadProc);
    };
    hooks.result = [] {
        std::lock_guard<std::mutex> hold(UploadThreadLock);
        // The request is handed over before its result counts.
        if (UploadThread.joinable()) UploadThread.join();
        return GlobalHttpTransfer.GetResult();
    };
    // Reset and abort go straight to the transfer without the lock, so neither waits for a request
    // still being built.
    hooks.reset = [] { GlobalHttpTransfer.Reset(); };
    hooks.abort = [] { GlobalHttpTransfer.Abort(); };
}

} // namespace Dovra
