// The wallet's three keys from its mnemonic, and the key cache that derives them once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hex.h"
#include "wallet/bip39.h"
#include "wallet/wallet_keys.h"

namespace quillmere {
namespace {

// Expected values for one payment index, compared as text with what deriveWalletKeys returns. The
// hex must therefore be lower case and keep leading zeros: index 7 of the first mnemonic has a
// private key starting 03a1, and a value printed without that zero would fail.
struct PaymentKey {
  std::uint32_t index;
  const char* priv;
  const char* pub;
  const char* address;
};
struct OrdinalsKey {
  std::uint32_t index;
  const char* address;
};
// One mnemonic with the values that must come out of it. Some tests pick entries by position, not
// by index value: payment[2] holds index 3 and ordinals[0] holds index 0, so new entries belong at
// the end of each list.
struct MnemonicVector {
  const char* mnemonic;
  const char* seed;
  struct {
    const char* pub;
    const char* address;
  } identity;
  std::vector<PaymentKey> payment;    // m/44'/236'/1'/0/index
  std::vector<OrdinalsKey> ordinals;  // m/44'/236'/5'/0/index
};

// Computed independently with @scure/bip39 and @scure/bip32.
const std::vector<MnemonicVector>& mnemonicVectors() {
  // Built once on the first call and kept until the program ends, so tests may hold references
  // into it. Tests also rely on the order of the mnemonics, taking [0], [1] and [2] by position.
  static const std::vector<MnemonicVector> vectors = {
      {"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
       "about",
       "5eb00bbddcf069084889a8ab9155568165f5c453ccb85e70811aaed6f6da5fc1"
       "9a5ac40b389cd370d086206dec8aa6c43daea6690f20ad3d8d48b2d2ce9e38e4",
       {"02ded4e1e697bc768d79dd3f5c95cd56f332fdcf483c2a36933ba6c81d29bcf8b4",
        "1Hg7Jm7G3DUetk4vxbAdjSf49qq3zbp8g6"},
       {
           {0, "f55396199026d5ce4254e139f9eb4165f52f24eb634372fac7bdff8c075bba12",
            "02b57f7dd17dba181abc49d158f3921a66ea5a4ca8d106114cb51583549c12ef41",
            "18pBoqRpHUYf9udsab5G9LT3vQUPxEyMFf"},
           {1, "3f11b6a38e3f0e21d7d35e099bf295d33a8b073c90d88b6abd30167793213608",
            "021de894f46561b87714529656c72939e6e7713a88476bb78a3086853f708b0435",
            "15QVfsvs8n6eoZgjH4e48A9BxLS7EMeWq6"},
           {3, "727188f332929c2749a905ec8bd4600725e64b1459604a614331287308511d16",
            "02b5c5142feb8ab0a8b1019e4fc586bd3bcfed94fe94e66604e89ab8823af7e669",
            "1CPzotU6B8bjPrx3idw7MRkTXJMZvnruUo"},
           {7, "03a144796b4e3a845f327d1d95845a474daa3097aeaf493bde894ffad26b1d36",
            "02823d66603eb303737e0aecf6c36c80b0289dea9733f8a5fbb1d65a0b25522cb3",
            "1GMRBJ1BkGYhMZF4Ut9u7oDszsMfuBJUKC"},
       },
       {{0, "1Hyoxs2Lp5dKW95bFyKh2JCtwsuS8PqML8"}, {2, "1yv4mJ8oie7ZMPgJsJJQfUdeu9Apoz6kN"}}},
      {"legal winner thank year wave sausage worth useful legal winner thank yellow",
       "878386efb78845b3355bd15ea4d39ef97d179cb712b77d5c12b6be415fffeffe"
       "5f377ba02bf3f8544ab800b955e51fbff09828f682052a20faa6addbbddfb096",
       {"038130bb72791d1d196c0c4c5bc971f1317f6f810b6f8381fd66bd0943926e4578",
        "1JoE52smo6je1NbJuJVEKG3GSTAocaxrQg"},
       {
           {0, "67376a8d83c314188e28185a9964a10545ebec366ba2fc22dfd67cd55805bebd",
            "030f5d47f42f086e92848e75a76d45cae11b39b25dac3a4b4ea38b3b3cc5986d90",
            "17DVtuwtBZigbx1rNRR9HYBXV2MPLMcsAe"},
           {1, "d4e2761ca5a8473782756336f1e056b21ae6fb0244f731644d62e057739fe273",
            "02036725dd7fa357b4ff2c88f95d0837780aa2989e5e9e77ae40822fe9f2ae2f92",
            "1QHobTzFZ3jJ89Y2aiyBMCGS2HW9Z9ffKU"},
           {3, "7198baf275cd3a71daf573dd2d54eca3b49760fda57f9f109ea28f47d5fd9f02",
            "024738ff6dd5a23a3fbd082cea7d549ec442e70b1d88f0239a3c91f7500387d89a",
            "18Dt6boZSx747Hw4oSStUFZZhsc8RPKPn6"},
           {7, "036c7774bb0316e72fbeb0dcb46055e1d5526bf774d69a6596d5f27f0c97a4f6",
            "03f5501011d12036be67769ad226ce0a70142f5d6d77acb4125e5a77f3912e07c6",
            "14rKUiH8zKDVszTHxRzoeGLKc2KUba3sFq"},
       },
       {{0, "14upKBm8dqT5PPCb5X4crxPVAbNLRMEaN9"}, {2, "1Kj6ry9SewJQ83yUrSDH39QCZaN7kamtQz"}}},
      {"letter advice cage absurd amount doctor acoustic avoid letter advice cage above",
       "77d6be9708c8218738934f84bbbb78a2e048ca007746cb764f0673e4b1812d17"
       "6bbb173e1a291f31cf633f1d0bad7d3cf071c30e98cd0688b5bcce65ecaceb36",
       {"038065567bbd5325b13690d7b5d86ec4cfd946a8061b1bc60d36d06777b84764f1",
        "19LU3MhaXF3jVFgtw86Uaf8nSmWg96wnYg"},
       {
           {0, "37bc6018cd801cf29e48016e43a588891ced5993f51f285721dd467c7f6f4170",
            "028b15023a6439e557007de097a30dc55a7a4701fd8361f533b34cf3f9e0018d6e",
            "15oP7jY3jcpgjVd9G91WBFbyb297eXiXDM"},
           {1, "50c062e8aa30f2538a2c036295780a784447830bc7f35e1eef3fe52f76a68a51",
            "035461d852d9e7a2a13f3bcde89204104bd291fb9cf2403a6b711ae1175078f078",
            "19ba42wiH4STwMyybT9zmPeD52x8ZgtwBA"},
           {3, "fdd6ee6c064d9d44457566067b742f34ea712ec40661e2195cafe693db26a07a",
            "03d7c020fa691f82b37bfae12982c3e01fe1be1d1bfbf140641d08bae3a58ae59c",
            "12a68a1F9bCdASZKDnYQ49d5DGTihk67FE"},
           {7, "4469aca4451c7ba596f9f35c9c3758e5edc3ebe64daf0597ac6ca71e66033b9a",
            "03934cc32add48da4e7c26ac9fd8c1affaf748cbf02912a7c06552b5a29a3abb95",
            "1USSHWuGdja5beHvACiwzLKZjKgUQC8xY"},
       },
       {{0, "1HJBKBDJrCRSNvCMAXR9hC7fGUXEfuLkht"}, {2, "17ZTN6XcNP3wxrVX4jTVFcd6BxSLzErJvG"}}},
      {"zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong",
       "b6a6d8921942dd9806607ebc2750416b289adea669198769f2e15ed926c3aa92"
       "bf88ece232317b4ea463e84b0fcd3b53577812ee449ccc448eb45e6f544e25b6",
       {"030493c5c49425b016be17d664cbbbb5a8e934e1661e441f31fa6b53eee2c69c66",
        "149cL6tLeaf1wFm2PyaL4JpJQMRWvendGB"},
       {
           {0, "242a6226aa753de3796028db95dd43d9f6f688ecb2fc84995d9137958ca02862",
            "03fc3c9688afeb6292784da48169f867043334f85c49eac6b39dbda7594108a0e8",
            "1CW8LfhJtXtqc9vuend5p1PiAqxCYp4PdL"},
           {1, "25d21c012bbf5a482aa64080fa40b207f889535dcd1210f28f16392865709088",
            "022480f3473934ab4341fbb46cb1910b53defec6057335486e45fd32ddad7798bd",
            "1LG2r2joWXwZfGZsg6pAJNwUPjpncsUgsK"},
           {3, "4479485f9c1990b455bda70ce6c37a1b2dc145367554672081a51ba9beedcb23",
            "03141d9adc044e63d3907faa4f5016e1ef357dfaf1e033192e08befd1d9f163ee2",
            "19YT7weoSAQH5H7cZ7TYRtkcXtkW5Ln5VF"},
           {7, "0711e5770992663573088631a5d44d2d33da83fe4f46f31c9c088fad4f81b6d9",
            "026ed449dcb91612b8a972e894760275b38fd560cacf67a56450383495502d0762",
            "1GDUAr74tLhZeSz9ze64dtUpTLbXacaQAu"},
       },
       {{0, "1FipXKMU2UeBbCsS3jeQaDbKKUAyKFbGkV"}, {2, "173o96LLHYKcsvHKrv5MY3ivPcWhTahLms"}}},
  };
  return vectors;
}

// Reads the bytes without looking at seed_valid, so the result means something only after a
// derivation has filled the cache.
std::string hexOf(const KeyCache& cache) {
  return hexEncode(cache.seed);
}

// Checks each mnemonic in two ways: mnemonicToSeed directly, then deriveWalletKeys for every
// listed payment index. The first derivation starts from an empty cache and the next three find it
// filled, so both routes must give the table's values.
TEST(WalletKeys, ReproduceIndependentlyComputedKeys) {
  for (const MnemonicVector& v : mnemonicVectors()) {
    SCOPED_TRACE(v.mnemonic);
    Bip39Seed seed{};
    ASSERT_TRUE(mnemonicToSeed(v.mnemonic, seed));
    EXPECT_EQ(hexEncode(seed), v.seed);

    // Each mnemonic needs a fresh cache: once a master is cached the mnemonic argument is ignored,
    // so a cache shared across the outer loop would keep returning the first wallet's keys.
    KeyCache cache;
    for (std::size_t n = 0; n < v.payment.size(); ++n) {
      const PaymentKey& pay = v.payment[n];
      // The ordinals list is shorter, so its entries are reused in turn: n = 0, 1, 2, 3 pairs
      // payment indexes 0, 1, 3, 7 with ordinals indexes 0, 2, 0, 2.
      const OrdinalsKey& ord = v.ordinals[n % v.ordinals.size()];
      SCOPED_TRACE(testing::Message() << "payment " << pay.index << ", ordinals " << ord.index);
      WalletKeys keys;
      // recv1 is the highest payment index in the table, so show is never lowered and the index
      // asked for is the one derived. An added entry above 7 would need a larger recv1.
      ASSERT_TRUE(deriveWalletKeys(v.mnemonic, cache, /*recv1=*/7, /*recv5=*/ord.index,
                                   /*show=*/pay.index, keys));
      EXPECT_EQ(keys.show, pay.index);
      EXPECT_EQ(keys.payment_priv_hex, pay.priv);
      EXPECT_EQ(keys.payment_pub_hex, pay.pub);
      EXPECT_EQ(keys.payment_address, pay.address);
      EXPECT_EQ(keys.identity_pub_hex, v.identity.pub);
      EXPECT_EQ(keys.identity_address, v.identity.address);
      EXPECT_EQ(keys.ordinals_address, ord.address);
    }
    EXPECT_EQ(hexOf(cache), v.seed);
  }
}

TEST(WalletKeys, CapitalsChangeTheSeed) {
  // Valid as a mnemonic, but the seed is made from the text exactly as stored.
  const std::string upper =
      "LEGAL WINNER THANK YEAR WAVE SAUSAGE WORTH USEFUL LEGAL WINNER THANK YELLOW";
  Bip39Seed seed{};
  ASSERT_TRUE(mnemonicToSeed(upper, seed));
  EXPECT_EQ(hexEncode(seed),
            "388a0eb7e7e5c4c677bad3fbb05c3031dc1acffe0ad318c3d18ce863a333fa90"
            "232b6711c99fcdcbaf4cc1e46347dfc504131e70ffe84bd278a6f721bce00c4d");

  KeyCache cache;
  WalletKeys keys;
  ASSERT_TRUE(deriveWalletKeys(upper, cache, 0, 0, 0, keys));
  // Entry 1 holds the same twelve words in lower case. Its seed begins 8783 and this one 388a, so
  // the identity keys must differ; lowering the case inside deriveWalletKeys would make them
  // equal.
  EXPECT_NE(keys.identity_pub_hex, mnemonicVectors()[1].identity.pub);
}

TEST(WalletKeys, ShowIsLoweredToRecv1) {
  const MnemonicVector& v = mnemonicVectors()[0];
  struct Case {
    // The index expected back in keys.show is used, the smaller of recv1 and show.
    std::uint32_t recv1, show, used;
    const char* address;
  };
  // payment[2] is the entry for index 3. The last case takes recv1 0 as a real limit, not as "no
  // limit": show 1 is brought down to 0.
  const Case cases[] = {
      {3, 7, 3, v.payment[2].address},  // lowered to recv1
      {7, 3, 3, v.payment[2].address},  // below recv1: kept
      {0, 1, 0, v.payment[0].address},
  };
  KeyCache cache;
  for (const Case& c : cases) {
    WalletKeys keys;
    ASSERT_TRUE(deriveWalletKeys(v.mnemonic, cache, c.recv1, 0, c.show, keys));
    EXPECT_EQ(keys.show, c.used) << "recv1 " << c.recv1 << ", show " << c.show;
    EXPECT_EQ(keys.payment_address, c.address) << "recv1 " << c.recv1 << ", show " << c.show;
  }
}

// recv5 serves as the ordinals index itself, with no step up or down: 0 gives index 0 here, just
// as 2 gives index 2 in the table test.
TEST(WalletKeys, Recv5ZeroGivesOrdinalsKeyZero) {
  const MnemonicVector& v = mnemonicVectors()[2];
  KeyCache cache;
  WalletKeys keys;
  ASSERT_TRUE(deriveWalletKeys(v.mnemonic, cache, 0, 0, 0, keys));
  EXPECT_EQ(v.ordinals[0].index, 0u);
  EXPECT_EQ(keys.ordinals_address, v.ordinals[0].address);
}

TEST(WalletKeys, CacheMakesLaterCallsSkipTheSeed) {
  const MnemonicVector& first = mnemonicVectors()[0];
  KeyCache cache;
  WalletKeys before;
  ASSERT_TRUE(deriveWalletKeys(first.mnemonic, cache, 1, 2, 1, before));
  EXPECT_TRUE(cache.seed_valid);
  EXPECT_TRUE(cache.master_valid);

  // With a master cached the mnemonic is not looked at again, so even an empty one gives the
  // same keys: the seed was not recomputed.
  WalletKeys again;
  ASSERT_TRUE(deriveWalletKeys("", cache, 1, 2, 1, again));
  EXPECT_EQ(again.payment_priv_hex, before.payment_priv_hex);
  EXPECT_EQ(again.identity_pub_hex, before.identity_pub_hex);
  EXPECT_EQ(again.ordinals_address, before.ordinals_address);
}

// Puts one wallet's seed in the cache and passes another wallet's mnemonic, so the identity key
// that comes out shows which of the two was used.
TEST(WalletKeys, CachedSeedIsUsedWithoutPbkdf2) {
  const MnemonicVector& first = mnemonicVectors()[0];
  const MnemonicVector& second = mnemonicVectors()[1];
  KeyCache cache;
  const Bytes seed = hexDecode(first.seed);
  std::copy(seed.begin(), seed.end(), cache.seed.begin());
  // Only the seed is marked valid, so the call has to build the master from it and set
  // master_valid itself.
  cache.seed_valid = true;

  WalletKeys keys;
  ASSERT_TRUE(deriveWalletKeys(second.mnemonic, cache, 0, 0, 0, keys));
  EXPECT_EQ(keys.identity_pub_hex, first.identity.pub);
  EXPECT_TRUE(cache.master_valid);
}

TEST(WalletKeys, WipedCacheFollowsTheNextMnemonic) {
  const MnemonicVector& first = mnemonicVectors()[0];
  const MnemonicVector& second = mnemonicVectors()[1];
  KeyCache cache;
  WalletKeys keys;
  ASSERT_TRUE(deriveWalletKeys(first.mnemonic, cache, 0, 0, 0, keys));

  // Without this call the first mnemonic's master would still be cached and the second mnemonic
  // would be ignored, so a change of wallet needs a wipe first.
  wipeKeyCache(cache);
  EXPECT_FALSE(cache.seed_valid);
  EXPECT_FALSE(cache.master_valid);
  // The bytes are compared with a fresh KeyCache as well, because clearing just the two flags
  // would leave key material in memory.
  EXPECT_EQ(cache.seed, KeyCache{}.seed);
  EXPECT_EQ(cache.master_key, KeyCache{}.master_key);
  EXPECT_EQ(cache.master_chain, KeyCache{}.master_chain);

  ASSERT_TRUE(deriveWalletKeys(second.mnemonic, cache, 0, 0, 0, keys));
  EXPECT_EQ(keys.identity_pub_hex, second.identity.pub);
}

TEST(WalletKeys, EmptyMnemonicWithoutCacheFailsAndLeavesNothing) {
  KeyCache cache;
  WalletKeys keys;
  // Old values are put in first, so the empty results below show that a failed call clears these
  // outputs rather than leaving them untouched. A caller that missed the false return could
  // otherwise go on showing another wallet's address.
  keys.show = 5;
  keys.payment_priv_hex = std::string(64, 'a');
  keys.payment_address = "1left";
  keys.ordinals_address = "1left";
  EXPECT_FALSE(deriveWalletKeys("", cache, 5, 0, 5, keys));
  EXPECT_EQ(keys.show, 0u);
  EXPECT_EQ(keys.payment_priv_hex, "");
  EXPECT_EQ(keys.payment_pub_hex, "");
  EXPECT_EQ(keys.payment_address, "");
  EXPECT_EQ(keys.identity_pub_hex, "");
  EXPECT_EQ(keys.identity_address, "");
  EXPECT_EQ(keys.ordinals_address, "");
  // Both flags must stay false after a failure, or the next call would take the cache for a filled
  // one and skip its own mnemonic.
  EXPECT_FALSE(cache.seed_valid);
  EXPECT_FALSE(cache.master_valid);
}

// The three string outputs of derivePathKeys follow the same rule as WalletKeys. With an empty
// cache and an empty mnemonic there is nothing to derive from, so the old text must be gone.
TEST(WalletKeys, PathKeysOutputsAreEmptyAfterAFailure) {
  KeyCache cache;
  std::string priv = "old", pub = "old", address = "old";
  EXPECT_FALSE(derivePathKeys("", cache, {0, 0, 0, 0, 0}, priv, pub, address));
  EXPECT_EQ(priv, "");
  EXPECT_EQ(pub, "");
  EXPECT_EQ(address, "");
}

}  // namespace
}  // namespace quillmere
