// Tervix's device, dispatch and commands in the user-mode test host.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "anti_cheat_hook.h"
#include "blowfish.h"
#include "cipher_vectors.h"
#include "driver_test_host.h"
#include "driver_texts.h"
#include "rsa_public.h"
#include "session_cipher.h"

namespace {

// A file that can't be opened gives an empty string, just as an empty file does, so tests that
// must tell the two apart also call FileExists. Binary mode keeps the CR LF pairs as they are on
// disk.
std::string ReadFileBytes(const std::wstring &path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool FileExists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class DriverDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kernel_standin::Reset();
        drive_ = std::make_unique<TempDriveC>();
        logPath_ = drive_->Path(L"Game.log");
        // LowPages tries start addresses up to 0xefff0000, and 16 pages are 0x10000 bytes, so even
        // the highest block ends exactly at this limit and all of memory_ passes as caller memory.
        kernel_standin::SetUserProbeLimit(0xf0000000u);
    }
    void TearDown() override
    {
        // Unload comes before the pool count, so that the count is taken after the driver's own
        // cleanup. It does nothing when the test has already unloaded or its load failed.
        host_.Unload();
        drive_.reset();
        EXPECT_EQ(0, kernel_standin::LivePoolAllocations());
    }
    // A failed ASSERT returns from this helper only; the calling test body still runs on.
    void Load() { ASSERT_EQ(STATUS_SUCCESS, host_.Load()); }
    // Lays out the 16 bytes of a CommandRecord: the command, then its three arguments, four bytes
    // each. The copy goes through memcpy, so the offset needs no alignment.
    void PutRecord(std::size_t offset, std::uint32_t command, std::uint32_t a1 = 0,
                   std::uint32_t a2 = 0, std::uint32_t a3 = 0)
    {
        const std::uint32_t words[4] = {command, a1, a2, a3};
        std::memcpy(memory_.At(offset), words, sizeof(words));
    }
    // The record always goes to offset 0, so whatever the arguments point at has to lie past the
    // first 16 bytes.
    Reply Run(std::uint32_t command, std::uint32_t a1 = 0, std::uint32_t a2 = 0,
              std::uint32_t a3 = 0)
    {
        PutRecord(0, command, a1, a2, a3);
        return host_.Command(memory_.Address(0));
    }
    // A rejection carries one failure status, both returned by the dispatch routine and stored in
    // the request, with no information bytes and exactly one completion. The output is empty
    // because DriverHost copies data back only on success.
    static void ExpectRejected(const Reply &reply)
    {
        EXPECT_FALSE(NT_SUCCESS(reply.status));
        EXPECT_EQ(reply.status, reply.dispatchStatus);
        EXPECT_EQ(0u, reply.information);
        EXPECT_TRUE(reply.output.empty());
        EXPECT_EQ(1, reply.completions);
    }

    std::unique_ptr<TempDriveC> drive_;
    std::wstring logPath_;
    DriverHost host_;
    LowPages memory_{16};
};

TEST_F(DriverDeviceTest, LoadCreatesASecureDeviceWithItsLinkAndUnloadRemovesThem)
{
    Load();
    EXPECT_EQ(1u, kernel_standin::DeviceCount());
    EXPECT_TRUE(kernel_standin::LinkExists(L"\\??\\Link_tervix"));
    EXPECT_EQ(ULONG(FILE_DEVICE_SECURE_OPEN), kernel_standin::LastDeviceCharacteristics());
    PDEVICE_OBJECT device = host_.Object().DeviceObject;
    EXPECT_NE(0u, device->Flags & DO_BUFFERED_IO);
    auto *extension = static_cast<DeviceExtension *>(device->DeviceExtension);
    EXPECT_EQ(device, extension->deviceObject);
    // Length counts bytes, not characters, and a UNICODE_STRING needs no terminator, hence the
    // division by 2 and the explicit length.
    EXPECT_EQ(L"\\Device\\Device_tervix",
              std::wstring(extension->deviceName.Buffer, extension->deviceName.Length / 2));
    for (UCHAR major : {IRP_MJ_CREATE, IRP_MJ_CLOSE, IRP_MJ_READ, IRP_MJ_WRITE,
                        IRP_MJ_DEVICE_CONTROL}) {
        EXPECT_EQ(&DispatchIrp, host_.Object().MajorFunction[major]);
    }
    host_.Unload();
    EXPECT_EQ(0u, kernel_standin::DeviceCount());
    EXPECT_FALSE(kernel_standin::LinkExists(L"\\??\\Link_tervix"));
}

// One failed attempt must be hidden by the second. When both fail, the load returns the link's
// error and has to take its device down again, since a driver that fails to load gets no unload
// call.
TEST_F(DriverDeviceTest, LinkCreationIsTriedTwice)
{
    kernel_standin::FailSymbolicLinkCreations(1);
    Load();
    EXPECT_EQ(2, kernel_standin::SymbolicLinkCreations());
    EXPECT_TRUE(kernel_standin::LinkExists(L"\\??\\Link_tervix"));
    host_.Unload();

    // The reset also restarts the creation count, so the 2 below belongs to the second load alone.
    kernel_standin::Reset();
    kernel_standin::FailSymbolicLinkCreations(2);
    // The host is called directly because failure is expected here. It then counts as not loaded,
    // and TearDown skips the unload.
    EXPECT_EQ(STATUS_OBJECT_NAME_COLLISION, host_.Load());
    EXPECT_EQ(2, kernel_standin::SymbolicLinkCreations());
    EXPECT_EQ(0u, kernel_standin::DeviceCount());
}

TEST_F(DriverDeviceTest, OtherRequestsSucceedWithNoData)
{
    Load();
    for (UCHAR major : {IRP_MJ_CREATE, IRP_MJ_READ, IRP_MJ_WRITE, IRP_MJ_CLOSE}) {
        // Even a read of 100 bytes completes with zero information, so a caller would receive
        // nothing.
        Reply reply = host_.Request(major, 100);
        EXPECT_EQ(STATUS_SUCCESS, reply.status);
        EXPECT_EQ(STATUS_SUCCESS, reply.dispatchStatus);
        EXPECT_EQ(0u, reply.information);
        EXPECT_EQ(1, reply.completions);
    }
    kernel_standin::ClearDebugPrints();
    std::uint32_t input = memory_.Address(0);
    // A control code other than the command's succeeds without being run as a command: one debug
    // line for its arrival, and zero information where a command returns 4. The prints are cleared
    // just before so that the whole list can be compared.
    Reply reply = host_.DeviceControl(0x00220C84, &input, 4, 4);
    EXPECT_EQ(STATUS_SUCCESS, reply.status);
    EXPECT_EQ(0u, reply.information);
    EXPECT_EQ(std::vector<std::string>{TEXT_DEVICE_CONTROL_RECEIVED},
              kernel_standin::DebugPrints());
}

TEST_F(DriverDeviceTest, UnknownCommandsLogOneLineEach)
{
    Load();
    std::string expected;
    // The last value shows that the number is logged as signed: 0xffffffff comes out as -1.
    for (std::uint32_t command : {800u, 804u, 807u, 0xffffffffu}) {
        Reply reply = Run(command);
        EXPECT_EQ(STATUS_SUCCESS, reply.status);
        EXPECT_EQ(4u, reply.information);
        EXPECT_EQ(UNKNOWN_COMMAND_RESULT, reply.Word());
        char line[64];
        std::snprintf(line, sizeof(line), TEXT_UNKNOWN_COMMAND "\r\n", int(command));
        expected += line;
    }
    // Comparing the whole file with the four joined lines proves that each request appended one
    // line, in order, and nothing else.
    EXPECT_EQ(expected, ReadFileBytes(logPath_));
    // 804's line, byte for byte in GBK: 驱动调用错误!消息号:804
    EXPECT_EQ(0u, expected.find("\xc7\xfd\xb6\xaf\xb5\xf7\xd3\xc3\xb4\xed\xce\xf3!"
                                "\xcf\xfb\xcf\xa2\xba\xc5:800\r\n"));
    EXPECT_NE(std::string::npos, expected.find("\xba\xc5:804\r\n"));
    EXPECT_NE(std::string::npos, expected.find("\xba\xc5:-1\r\n"));
    // Opened in the global namespace, with a kernel handle.
    EXPECT_EQ(L"\\GLOBAL??\\C:\\Game.log", kernel_standin::LastFileName());
    EXPECT_NE(0u, kernel_standin::LastFileAttributes() & OBJ_KERNEL_HANDLE);

    std::vector<std::string> prints = kernel_standin::DebugPrints();
    // Four commands with three prints each make 12. The check is an ASSERT because the lines below
    // index into the list.
    ASSERT_EQ(12u, prints.size());
    EXPECT_EQ(TEXT_DEVICE_CONTROL_RECEIVED, prints[0]);
    EXPECT_EQ(TEXT_DRIVER_COMMAND_RECEIVED, prints[1]);
    EXPECT_EQ(TEXT_COMMAND_HANDLING, prints[2]);
}

TEST_F(DriverDeviceTest, ClearLogWithAndWithoutAFile)
{
    Load();
    // With no file to clear, the command still returns its usual result word; the failure shows
    // only in the debug output.
    Reply reply = Run(CMD_CLEAR_LOG);
    EXPECT_EQ(CLEAR_LOG_RESULT, reply.Word());
    EXPECT_FALSE(FileExists(logPath_)) << "clearing created the log";
    // 清空日志文件失败！status = c0000034, in GBK, with the open's status.
    EXPECT_EQ("\xc7\xe5\xbf\xd5\xc8\xd5\xd6\xbe\xce\xc4\xbc\xfe\xca\xa7\xb0\xdc\xa3\xa1"
              "status = c0000034",
              kernel_standin::DebugPrints().back());

    Run(804);
    Run(804);
    // Makes sure there is something to clear, or the empty file expected below would prove
    // nothing.
    ASSERT_FALSE(ReadFileBytes(logPath_).empty());
    kernel_standin::ClearDebugPrints();
    reply = Run(CMD_CLEAR_LOG);
    EXPECT_EQ(CLEAR_LOG_RESULT, reply.Word());
    EXPECT_TRUE(FileExists(logPath_));
    EXPECT_EQ("", ReadFileBytes(logPath_));
    EXPECT_EQ(3u, kernel_standin::DebugPrints().size());

    // A line written after the clear must start at byte 0. The 20 bytes compared are the fixed
    // text up to and including the colon, just before the command number.
    Run(807);
    EXPECT_EQ(std::string(TEXT_UNKNOWN_COMMAND).substr(0, 20),
              ReadFileBytes(logPath_).substr(0, 20));
}

TEST_F(DriverDeviceTest, CallerProcessPerProcessNotPerThread)
{
    Load();
    PEPROCESS first = kernel_standin::SimulatedProcess(1);
    PEPROCESS second = kernel_standin::SimulatedProcess(2);
    std::uint32_t results[3] = {};
    // The process is set inside the thread that sends the command, since it belongs to the current
    // thread. Each call has its own record offset and result slot, so threads a and b can run at
    // once without overwriting each other's 16-byte record.
    auto ask = [&](PEPROCESS process, std::uint32_t *result, std::size_t offset) {
        kernel_standin::SetCurrentThreadProcess(process);
        PutRecord(offset, CMD_GET_CALLER_PROCESS);
        *result = host_.Command(memory_.Address(offset)).Word();
    };
    std::thread a(ask, first, &results[0], 0);
    std::thread b(ask, first, &results[1], 64);
    a.join();
    b.join();
    std::thread c(ask, second, &results[2], 128);
    c.join();
    EXPECT_EQ(results[0], results[1]);
    EXPECT_NE(results[0], results[2]);
    // The result word holds only the low 32 bits of the process pointer, so the expected value is
    // cut the same way.
    EXPECT_EQ(std::uint32_t(reinterpret_cast<std::uintptr_t>(first)), results[0]);
}

TEST_F(DriverDeviceTest, AntiCheatCommandWithoutACheck)
{
    Load();
    Reply reply = Run(CMD_ANTI_CHEAT_CHECK);
    EXPECT_EQ(STATUS_SUCCESS, reply.status);
    EXPECT_EQ(ANTI_CHEAT_NOT_PRESENT, reply.Word());
    // A lambda without captures converts to a plain function pointer. Its return value becomes the
    // result word unchanged.
    InstallAntiCheatCheck([]() -> ULONG { return 0x1234; });
    EXPECT_EQ(0x1234u, Run(CMD_ANTI_CHEAT_CHECK).Word());
    // The check is installed through a free function and isn't tied to host_, so it is taken out
    // again rather than left for later tests.
    InstallAntiCheatCheck(nullptr);
}

// Command 804 would write a log line if it ran, so the missing log file at the end shows that no
// rejected request got as far as its command.
TEST_F(DriverDeviceTest, RejectedRequestsFailWithNoResult)
{
    Load();
    PutRecord(0, 804);
    std::uint32_t input = memory_.Address(0);
    // The record itself is valid here; first the input, then the output is one byte short of the 4
    // required.
    ExpectRejected(host_.DeviceControl(IOCTL_DRIVER_COMMAND, &input, 3, 4));
    ExpectRejected(host_.DeviceControl(IOCTL_DRIVER_COMMAND, &input, 4, 3));

    ExpectRejected(host_.Command(0));

    // The probe limit just past page 1: a record beyond it or straddling it.
    kernel_standin::SetUserProbeLimit(reinterpret_cast<std::uintptr_t>(memory_.At(2 * 4096)));
    // The limit sits at offset 8192. A record at 8256 lies wholly beyond it, while one at 8184 has
    // 8 of its 16 bytes below and 8 above, so checking the start address alone would not catch it.
    PutRecord(2 * 4096 + 64, 804);
    ExpectRejected(host_.Command(memory_.Address(2 * 4096 + 64)));
    PutRecord(2 * 4096 - 8, 804);
    ExpectRejected(host_.Command(memory_.Address(2 * 4096 - 8)));
    EXPECT_FALSE(FileExists(logPath_)) << "a rejected command ran";
}

// Adds a loaded driver with a test public key and a caller-owned cipher context. The context takes
// 4176 bytes and so spills into the page at 0x2000, which is why the message starts only at
// 0x3000.
class CipherRequestTest : public DriverDeviceTest {
protected:
    // Caller memory: context at 0x1000, message at 0x3000, output at 0x5000.
    static constexpr std::size_t kContext = 0x1000, kMessage = 0x3000, kOutput = 0x5000;
    void SetUp() override
    {
        DriverDeviceTest::SetUp();
        std::vector<std::uint8_t> modulus = Hex(kTestModulus);
        // The modulus is stored before Load, so the driver finds it from the start.
        kernel_standin::SetRegistryValue(std::wstring(kServiceKey) + L"\\Parameters",
                                         L"ServerPublicKey", REG_BINARY, modulus.data(),
                                         modulus.size());
        Load();
        context_ = reinterpret_cast<CipherContext *>(memory_.At(kContext));
        // The context starts enabled but without a key. Tests that skip the handshake set the key
        // tables and the keyed flag themselves.
        std::memset(context_, 0, sizeof(CipherContext));
        context_->enabled = 1;
    }
    // The record carries addresses only. The driver learns the message size from the header's
    // total length in bytes 2 and 3, so a test can claim more than it copies.
    Reply Encrypt(const std::vector<std::uint8_t> &message)
    {
        std::memcpy(memory_.At(kMessage), message.data(), message.size());
        return Run(CMD_ENCRYPT, memory_.Address(kContext), memory_.Address(kMessage),
                   memory_.Address(kOutput));
    }
    // Decryption works in place: there is no output address, and the plain text replaces the
    // message.
    Reply Decrypt(const std::vector<std::uint8_t> &message)
    {
        std::memcpy(memory_.At(kMessage), message.data(), message.size());
        return Run(CMD_DECRYPT, memory_.Address(kContext), memory_.Address(kMessage), 0);
    }
    CipherContext *context_ = nullptr;
};

TEST_F(CipherRequestTest, MessagesThroughTheRequestPathMatchTheVectors)
{
    for (const MessageVector &vector : kMessageTable) {
        std::vector<std::uint8_t> key = Hex(vector.key);
        // Writes the vector's key straight into caller memory, so this test covers the message
        // path without a handshake.
        BlowfishSetKey(context_, key.data(), static_cast<std::uint32_t>(key.size()));
        context_->keyed = 1;
        std::vector<std::uint8_t> expected = Hex(vector.encrypted);
        Reply reply = Encrypt(Hex(vector.message));
        ASSERT_EQ(STATUS_SUCCESS, reply.status);
        EXPECT_EQ(std::uint32_t(CIPHER_OK), reply.Word());
        EXPECT_EQ(ToHex(expected), ToHex(memory_.At(kOutput), expected.size()));

        reply = Decrypt(expected);
        EXPECT_EQ(std::uint32_t(CIPHER_OK), reply.Word());
        std::vector<std::uint8_t> plain = Hex(vector.message);
        // Encryption rounds the message up, so the decrypted text is as long as the ciphertext,
        // with zeros after the original bytes.
        plain.resize(expected.size(), 0);
        EXPECT_EQ(ToHex(plain), ToHex(memory_.At(kMessage), plain.size()));
    }
    // A total length of 3 is less than the 4-byte header itself. This is reported in the result
    // word, unlike a bad address, which fails the request.
    std::vector<std::uint8_t> tooShort = {3, 0, 3, 0};
    EXPECT_EQ(std::uint32_t(CIPHER_BAD_LENGTH), Encrypt(tooShort).Word());
}

TEST_F(CipherRequestTest, HandshakeInstallsTheKeyTheServerRecovers)
{
    // The context is not cleared between vectors, so each handshake must replace the key that the
    // one before it installed.
    for (const HandshakeVector &vector : kHandshakeTable) {
        std::vector<std::uint8_t> message = Hex(vector.message);
        Reply reply = Encrypt(message);
        ASSERT_EQ(STATUS_SUCCESS, reply.status);
        ASSERT_EQ(std::uint32_t(CIPHER_OK), reply.Word()) << vector.type;
        EXPECT_EQ(1u, context_->keyed);

        // The 128-byte encrypted key block sits at a different place in each message type: 102 for
        // type 16, 825 for type 25, otherwise 12. The driver writes it into the caller's message,
        // which is where the test reads it back.
        std::size_t offset = vector.type == 16 ? 102 : vector.type == 25 ? 825 : 12;
        RsaPublicKey privateKey = TestPrivateKey();
        std::uint8_t block[128];
        std::uint32_t length = 0;
        // The RSA public operation is a plain modular power, so running it with the private
        // exponent undoes the driver's encryption.
        ASSERT_EQ(0, RsaPublicBlock(block, &length, memory_.At(kMessage) + offset, 128,
                                    &privateKey));
        // In PKCS #1 v1.5 a block for encryption starts with the bytes 0 and 2, followed by random
        // padding.
        EXPECT_EQ(0x02, block[1]);
        std::vector<std::uint8_t> expectedOutput = Hex(vector.output);
        // Apart from its random ciphertext the output is the vector's.
        std::vector<std::uint8_t> output(memory_.At(kOutput),
                                         memory_.At(kOutput) + expectedOutput.size());
        // The second bound keeps the loop inside outputs that end before the key block does.
        for (std::size_t i = offset; i < offset + 128 && i < output.size(); ++i) {
            output[i] = expectedOutput[i];
        }
        EXPECT_EQ(ToHex(expectedOutput), ToHex(output));

        CipherContext reference{};
        std::vector<std::uint8_t> key = Hex(vector.key);
        BlowfishSetKey(&reference, key.data(), static_cast<std::uint32_t>(key.size()));
        // Only the P-array and S-boxes are compared. The two flags after them differ, since the
        // reference context never had them set.
        EXPECT_EQ(0, std::memcmp(&reference, context_, CIPHER_CONTEXT_TABLE_BYTES));
    }
}

TEST_F(CipherRequestTest, RangesAreCheckedAndFaultsFailTheRequest)
{
    const std::uint8_t key[4] = {1, 2, 3, 4};
    BlowfishSetKey(context_, key, 4);
    context_->keyed = 1;

    // A message whose total length reaches past the probe limit.
    kernel_standin::SetUserProbeLimit(reinterpret_cast<std::uintptr_t>(memory_.At(kMessage + 64)));
    std::vector<std::uint8_t> longMessage = {3, 0, 0xe8, 0x03};  // total 1000
    ExpectRejected(Encrypt(longMessage));
    ExpectRejected(Decrypt(longMessage));
    // A context or an output that straddles the limit.
    std::vector<std::uint8_t> message = {3, 0, 20, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    message.resize(20);
    // The first limit cuts off the context's last 4 bytes, its keyed flag. The second lets context
    // and message through but only 8 of the 20 output bytes.
    for (std::size_t end : {kContext + sizeof(CipherContext) - 4, kOutput + 8}) {
        kernel_standin::SetUserProbeLimit(reinterpret_cast<std::uintptr_t>(memory_.At(end)));
        ExpectRejected(Encrypt(message));
    }
    // Here the context lies wholly below the limit and the message starts right at it.
    kernel_standin::SetUserProbeLimit(reinterpret_cast<std::uintptr_t>(memory_.At(kMessage)));
    ExpectRejected(Decrypt(message));
    kernel_standin::SetUserProbeLimit(0xf0000000u);
    // The same message works once the limit is back, so the rejections above came from the ranges
    // and not from its content.
    EXPECT_EQ(std::uint32_t(CIPHER_OK), Encrypt(message).Word());

    // The output page becomes inaccessible between its check and its use.
    kernel_standin::SetAfterProbeHook([this](const void *address, std::size_t, bool write) {
        if (write && address == memory_.At(kOutput)) {
            memory_.NoAccess(kOutput / 4096);
        }
    });
    ExpectRejected(Encrypt(message));
    kernel_standin::SetAfterProbeHook(nullptr);

    // A handshake whose message page goes away after its check: the request
    // fails, and no pool allocation is left behind.
    kernel_standin::SetAfterProbeHook([this](const void *address, std::size_t length, bool write) {
        // The length test skips the probe of the 4-byte header and waits for the one that covers
        // the whole 140-byte message.
        if (write && address == memory_.At(kMessage) && length >= 140) {
            memory_.NoAccess(kMessage / 4096);
        }
    });
    // Type 18 keeps its key block at offset 12, and 12 + 128 gives the 140 bytes.
    std::vector<std::uint8_t> handshake(140, 7);
    handshake[0] = 18;
    handshake[1] = 0;
    handshake[2] = 140;
    handshake[3] = 0;
    std::memcpy(memory_.At(kMessage), handshake.data(), handshake.size());
    // The output moves one page up because the page at kOutput is still inaccessible from the step
    // before. Encrypt always passes kOutput, so the command is sent with Run.
    ExpectRejected(Run(CMD_ENCRYPT, memory_.Address(kContext), memory_.Address(kMessage),
                       memory_.Address(kOutput + 0x1000)));
    kernel_standin::SetAfterProbeHook(nullptr);
}

TEST_F(CipherRequestTest, TheHeaderIsReadOnceSoALaterLengthChangeIsIgnored)
{
    const std::uint8_t key[4] = {1, 2, 3, 4};
    BlowfishSetKey(context_, key, 4);
    context_->keyed = 1;
    // Once the message range has been checked against the total length of 20,
    // the caller raises it to 1000: the command keeps to what it checked.
    kernel_standin::SetAfterProbeHook([this](const void *address, std::size_t length, bool) {
        // The probe of the header has a length of 4 and is left alone; changing the bytes there
        // would only alter what the driver reads first.
        if (address == memory_.At(kMessage) && length > 4) {
            memory_.At(kMessage)[2] = 0xe8;
            memory_.At(kMessage)[3] = 0x03;
        }
    });
    // Four header bytes and 16 of payload, which is two whole Blowfish blocks, so no padding is
    // added.
    std::vector<std::uint8_t> message = {3, 0, 20, 0};
    for (std::uint8_t i = 0; i < 16; ++i) {
        message.push_back(i);
    }
    for (bool encrypt : {true, false}) {
        // The fill patterns go in before the message is copied over them. They reach 0x1800 bytes,
        // past the 20 + 0x1000 bytes looked at below, so a command that trusted the raised length
        // would leave marks in bytes 20 to 999.
        std::memset(memory_.At(kMessage), 0x5a, 0x1800);
        std::memset(memory_.At(kOutput), 0xee, 0x1800);
        Reply reply = encrypt ? Encrypt(message) : Decrypt(message);
        ASSERT_EQ(STATUS_SUCCESS, reply.status) << encrypt;
        EXPECT_EQ(std::uint32_t(CIPHER_OK), reply.Word()) << encrypt;
        std::uint8_t *beyond = encrypt ? memory_.At(kOutput + 20) : memory_.At(kMessage + 20);
        std::uint8_t untouched = encrypt ? 0xee : 0x5a;
        EXPECT_EQ(std::vector<std::uint8_t>(0x1000, untouched),
                  std::vector<std::uint8_t>(beyond, beyond + 0x1000))
            << (encrypt ? "encrypted" : "decrypted") << " past the checked length";
        if (encrypt) {
            // The header written to the output must also carry the checked length of 20, not the
            // 1000 now in the message.
            EXPECT_EQ(20, memory_.At(kOutput)[2]);
            EXPECT_EQ(0, memory_.At(kOutput)[3]);
        }
    }
    // The hook captures this fixture, so it must be gone before the fixture is destroyed.
    kernel_standin::SetAfterProbeHook(nullptr);
}

}  // namespace
