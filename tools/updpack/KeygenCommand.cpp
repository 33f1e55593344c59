/*
 * Implements the keygen command. It accepts only --help and no valued options, generates one P-256
 * key pair, writes the private key file and then the public key file, and prints the key id with
 * both paths.
 */
#include "Commands.h"
#include "KeyFiles.h"
#include "Options.h"
#include "PackageSigning.h"
#include "patch/PackageSignature.h"

namespace {

const char* const kKeygenHelp =
    R"(Usage: updpack keygen <private-key-file> <public-key-file>

Makes a publisher's key pair (ECDSA on the curve P-256) for signing packages:
  private key  PKCS#8 PEM ("PRIVATE KEY"), readable by you alone: keep it secret;
               whoever has it can make packages your updaters accept
  public key   SubjectPublicKeyInfo PEM ("PUBLIC KEY"): may be shared
Both are the forms openssl reads and writes. Neither file may exist already.

Then: updpack create --sign-key <private-key-file> --updater VarnelUpdate.exe ...
)";

} // namespace

void RunKeygen(const std::vector<std::string>& args, CToolContext& context) {
    const COptions options(args, {}, {"help"});
    if (options.Has("help")) {
        context.out << kKeygenHelp;
        return;
    }
    // Exactly two operands are required, the private key path first; any other count is a usage
    // error raised before a key is generated.
    options.RequireOperands(2, "a private key file and a public key file");
    const CP256PrivateKey key = GenerateP256Key();
    WritePrivateKeyFile(options.Operands()[0], key);
    WritePublicKeyFile(options.Operands()[1], key.publicKey);
    // The key id is printed in lowercase hex, two digits per byte, the same form CheckSignature
    // reports, so the two can be compared directly.
    context.out << "key id " << HexOf(PublicKeyId(key.publicKey)) << "\n"
                << "private key: " << options.Operands()[0] << " (keep it secret)\n"
                << "public key:  " << options.Operands()[1] << "\n";
}
