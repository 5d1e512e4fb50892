// What the SFTP tests share: a running sshd, a private ~/.ssh, and a session whose questions are
// answered by the test and recorded.
#pragma once

#include "sftp/SFTPSession.h"
#include "support/FtpServers.h"
#include "support/SshServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace moraine::test {

// The private home's ~/.ssh, emptied.
inline std::string FreshSshFolder()
{
    const std::string folder = PrivateHome() + ".ssh";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    return folder;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Questions asked and the answers the test scripted.
struct AskedQuestions {
    std::vector<HostKeyFacts> hostKeys;
    std::vector<std::string> passphrases;  // the key files asked for
    std::vector<std::string> passwords;    // the prompts
    int hostKeyAnswer = kHostKeyAcceptAndSave;
    std::vector<std::string> passphraseAnswers;  // in turn; none left: cancel
    std::vector<std::string> passwordAnswers;
    std::vector<std::string> log;

    SFTPCallbacks Callbacks()
    {
        SFTPCallbacks callbacks;
        callbacks.hostKey = [this](const HostKeyFacts& facts) {
            hostKeys.push_back(facts);
            return hostKeyAnswer;
        };
        callbacks.passphrase = [this](const std::string& path, std::string& text) {
            passphrases.push_back(path);
            if (passphrases.size() > passphraseAnswers.size())
                return false;
            text = passphraseAnswers[passphrases.size() - 1];
            return true;
        };
        callbacks.password = [this](const std::string& prompt, std::string& text) {
            passwords.push_back(prompt);
            if (passwords.size() > passwordAnswers.size())
                return false;
            text = passwordAnswers[passwords.size() - 1];
            return true;
        };
        callbacks.log = [this](const std::string& text) { log.push_back(text); };
        return callbacks;
    }
};

// Starts `server` with `options`, or skips the test (fails it in CI) when sshd cannot run here.
#define MORAINE_START_SSHD(server, options)                                             \
    do {                                                                                \
        if (!(server).Start(options)) {                                                 \
            if (::moraine::test::ServersRequired())                                     \
                FAIL() << "sshd: " << (server).Error();                                 \
            GTEST_SKIP() << "sshd: " << (server).Error();                               \
        }                                                                               \
    } while (0)

}  // namespace moraine::test
