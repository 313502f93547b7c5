#pragma once
// The local mail and web servers of the network tests (net_test_servers.py): started once per
// suite on 127.0.0.1 at ephemeral ports, with a certificate authority made for the run, and
// stopped with the suite.

#include "foundation/TestTempDir.h"
#include "services/ServicesConfig.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace quillora::test {

class TNetTestServers {
public:
    TNetTestServers()
    {
        int toServer[2], fromServer[2];
        if (::pipe(toServer) != 0 || ::pipe(fromServer) != 0) return;
        FPid = ::fork();
        if (FPid == 0) {
            ::dup2(toServer[0], 0);
            ::dup2(fromServer[1], 1);
            // The servers' own complaints (refused handshakes) go to a file of the run.
            const int err = ::open((FDir.Path() + "/servers.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (err >= 0) ::dup2(err, 2);
            ::close(toServer[1]);
            ::close(fromServer[0]);
            ::execl("/usr/bin/python3", "python3", QUILLORA_TEST_SOURCE_DIR "/services/net_test_servers.py", FDir.Path().c_str(), nullptr);
            ::_exit(127);
        }
        ::close(toServer[0]);
        ::close(fromServer[1]);
        FInput = toServer[1];
        FOutput = fromServer[0];
        std::string line;
        char ch = 0;
        while (::read(FOutput, &ch, 1) == 1 && ch != '\n') line += ch;
        FInfo = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    }
    ~TNetTestServers()
    {
        if (FInput >= 0) ::close(FInput);
        if (FOutput >= 0) ::close(FOutput);
        if (FPid > 0) {
            for (int i = 0; i < 300; ++i) {
                if (::waitpid(FPid, nullptr, WNOHANG) == FPid) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
    }
    bool Ready() const { return FInfo.contains("https"); }
    // A delivered mail as Python's email package reads it (read_mail.py): subject, from, to,
    // type, the text body and the attachments' sizes and sha256.
    static QJsonObject ReadMail(const std::string& path)
    {
        const std::string cmd = "/usr/bin/python3 " QUILLORA_TEST_SOURCE_DIR "/services/read_mail.py '" + path + "'";
        std::string out;
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
            char buf[4096];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
            ::pclose(p);
        }
        return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
    }
    int Port(const char* server) const { return FInfo.value(server).toInt(); }
    std::string Text(const char* key) const { return FInfo.value(key).toString().toStdString(); }
    std::string User() const { return Text("user"); }
    std::string Password() const { return Text("password"); }
    std::string CAFile() const { return Text("ca"); }
    std::string MailFolder() const { return Text("mail"); }
    std::string WebFolder() const { return Text("www"); }
    // The FTP servers (ftp_test_servers.py): ports by name, and the folder of their homes and logs.
    bool FtpReady() const { return FInfo.contains("ftps"); }
    std::string FtpRoot() const { return Text("ftproot"); }
    std::string FtpLog(const std::string& server) const
    {
        std::ifstream in(FtpRoot() + "/" + server + ".log");
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string Https(const std::string& path) const { return "https://localhost:" + std::to_string(Port("https")) + path; }

    // A configuration that mails through server with the test account.
    TServicesConfig MailConfig(const char* server) const
    {
        TServicesConfig c;
        c.MailHost = "localhost";
        c.MailPort = Port(server);
        c.MailImplicitTLS = std::string(server) == "implicit";
        c.ReportMailbox = "reports@test.invalid";
        c.UsageMailbox = "usage@test.invalid";
        c.InApp = {User(), Password()};
        c.Install = {User(), Password()};
        c.CAFile = CAFile();
        return c;
    }

    // The mails server has delivered, and the verbs it read.
    std::vector<std::string> Delivered(const std::string& server) const
    {
        std::vector<std::string> out;
        for (int n = 1;; ++n) {
            const std::string path = MailFolder() + "/" + server + "-" + std::to_string(n) + ".eml";
            if (!std::filesystem::exists(path)) return out;
            out.push_back(path);
        }
    }
    std::string Log(const std::string& server) const
    {
        std::ifstream in(MailFolder() + "/" + server + ".log");
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Serve(const std::string& path, const std::string& bytes) const
    {
        const auto full = std::filesystem::path(WebFolder()) / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << bytes;
    }

private:
    TTempDir FDir;
    pid_t FPid = -1;
    int FInput = -1;
    int FOutput = -1;
    QJsonObject FInfo;
};

} // namespace quillora::test
