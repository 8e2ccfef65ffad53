// The credential vault over the Secret Service, through libsecret's blocking API.
//
// Threads: each *_sync call of libsecret runs a GMainContext of its own, pushed as the
// calling thread's default for the length of the call, over GLib's shared session-bus
// connection, which is thread-safe. So these calls may come from any thread, from several at
// once, with or without a main loop running there; they block the calling thread, so the GTK
// loop thread should not make them once windows are up. The objects libsecret hands out are
// tied to the context they were made in: every call here opens its own service, collection
// and item proxies and drops them before it returns. libsecret's shared service singleton is
// not used: it keeps a session and cached collections whose change signals go to a context
// nobody iterates, so it would report stale lock states and outlive a restart of the keyring.
//
// Prompts: nothing here asks the keyring to unlock (no SECRET_SEARCH_UNLOCK, no writes to a
// locked collection), so no password dialog can appear and block a call.
#include <glib.h>
#include <libsecret/secret.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/secret_string.h"
#include "platform/credential_vault.h"
#include "platform/gobject_ptr.h"

namespace platform {
namespace {

constexpr const char* kContentType = "text/plain";

struct SecretValueUnref {
  void operator()(SecretValue* value) const {
    if (value) secret_value_unref(value);  // libsecret wipes its secure copy
  }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

struct HashTableUnref {
  void operator()(GHashTable* table) const {
    if (table) g_hash_table_unref(table);
  }
};
using HashTablePtr = std::unique_ptr<GHashTable, HashTableUnref>;

base::Error service_error(const GError* error) {
  const char* text = error != nullptr && error->message != nullptr ? error->message : "failed";
  return base::Error{std::string("secret service: ") + text};
}

// The object went away between finding it and using it (another program deleted it).
bool is_gone(const GError* error) {
  return g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
         // gnome-keyring answers a call on a removed object this way
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
}

// UTF-8 without NUL: what D-Bus strings and libsecret's text secrets accept.
bool is_text(std::string_view text) {
  return g_utf8_validate_len(text.data(), text.size(), nullptr) != FALSE;
}

// UTF-8 where NUL is a character like any other: what a stored secret may hold, since other
// vaults (UTF-16 ones) store such text.
bool is_utf8(std::string_view text) {
  const char* end = nullptr;
  while (g_utf8_validate_len(text.data(), text.size(), &end) == FALSE) {
    if (*end != '\0') return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  }
  return true;
}

// Length in UTF-16 code units of valid UTF-8 text.
std::size_t utf16_units(std::string_view text) {
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;  // the first byte of each code point
    if (byte >= 0xF0) ++units;           // beyond the BMP: a surrogate pair
  }
  return units;
}

std::optional<base::Error> check_entry_id(const VaultEntryId& entry) {
  if (!is_text(entry.service) || !is_text(entry.account)) {
    return base::Error{"credential vault: the service and account must be UTF-8 text without NUL"};
  }
  const std::size_t account = utf16_units(entry.account);
  if (account > kVaultMaxAccountUnits) {
    return base::Error{"credential vault: the account is longer than " +
                       std::to_string(kVaultMaxAccountUnits) + " characters"};
  }
  if (account + 1 + utf16_units(entry.service) > kVaultMaxTargetUnits) {
    return base::Error{"credential vault: the account and service together are longer than " +
                       std::to_string(kVaultMaxTargetUnits - 1) + " characters"};
  }
  return std::nullopt;
}

std::optional<base::Error> check_secret(std::string_view secret) {
  if (!is_text(secret))
    return base::Error{"credential vault: the secret is not UTF-8 text without NUL"};
  if (utf16_units(secret) > kVaultMaxSecretUnits) {
    return base::Error{"credential vault: the secret is longer than " +
                       std::to_string(kVaultMaxSecretUnits) + " characters"};
  }
  return std::nullopt;
}

// The two attributes that name an entry; the table borrows the entry's strings.
HashTablePtr entry_attributes(const VaultEntryId& entry) {
  HashTablePtr table(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(table.get(), const_cast<char*>("service"),
                      const_cast<char*>(entry.service.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("account"),
                      const_cast<char*>(entry.account.c_str()));
  return table;
}

// A service connection of one call, with its default collection (null when the service has
// none). A locked default collection is an error even when nothing matches: finding nothing
// there does not show that the entry is missing, and nothing could be written into it.
struct OpenVault {
  GObjectPtr<SecretService> service;
  GObjectPtr<SecretCollection> default_collection;
};

base::Result<OpenVault> open_vault() {
  GError* raw = nullptr;
  GObjectPtr<SecretService> service(secret_service_open_sync(
      SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
  GErrorPtr error(raw);
  if (!service) return service_error(error.get());
  GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
      service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw));
  error.reset(raw);
  if (error) return service_error(error.get());
  if (collection && secret_collection_get_locked(collection.get())) {
    return base::Error{"secret service: the default keyring is locked"};
  }
  return OpenVault{std::move(service), std::move(collection)};
}

// Every item of any collection whose attributes include the entry's two; an error when one
// of them is locked, since its secret can be neither read nor replaced.
base::Result<std::vector<GObjectPtr<SecretItem>>> find_items(SecretService* service,
                                                             const VaultEntryId& entry) {
  const HashTablePtr attributes = entry_attributes(entry);
  GError* raw = nullptr;
  GList* found = secret_service_search_sync(service, nullptr, attributes.get(), SECRET_SEARCH_ALL,
                                            nullptr, &raw);
  GErrorPtr error(raw);
  std::vector<GObjectPtr<SecretItem>> items;
  for (GList* node = found; node != nullptr; node = node->next) {
    items.emplace_back(static_cast<SecretItem*>(node->data));  // takes the list's reference
  }
  g_list_free(found);
  if (error) return service_error(error.get());
  for (const auto& item : items) {
    if (secret_item_get_locked(item.get()))
      return base::Error{"secret service: the entry is locked"};
  }
  return items;
}

const char* object_path(SecretItem* item) {
  return g_dbus_proxy_get_object_path(G_DBUS_PROXY(item));
}

// The entry's item when other programs left several: the last modified, then the first by
// object path, so that every reader picks the same one.
SecretItem* pick_item(const std::vector<GObjectPtr<SecretItem>>& items) {
  SecretItem* best = nullptr;
  for (const auto& item : items) {
    if (best == nullptr) {
      best = item.get();
      continue;
    }
    const guint64 modified = secret_item_get_modified(item.get());
    const guint64 best_modified = secret_item_get_modified(best);
    if (modified > best_modified ||
        (modified == best_modified && g_strcmp0(object_path(item.get()), object_path(best)) < 0)) {
      best = item.get();
    }
  }
  return best;
}

base::Status delete_item(SecretItem* item) {
  GError* raw = nullptr;
  const gboolean deleted = secret_item_delete_sync(item, nullptr, &raw);
  GErrorPtr error(raw);
  if (!deleted && !is_gone(error.get())) return service_error(error.get());
  return base::ok_status();
}

}  // namespace

base::Result<std::optional<std::string>> SecretServiceVault::read(const VaultEntryId& entry) {
  if (auto bad = check_entry_id(entry)) return *bad;
  auto vault = open_vault();
  if (!vault) return vault.failure();
  auto items = find_items(vault->service.get(), entry);
  if (!items) return items.failure();
  SecretItem* item = pick_item(*items);
  if (item == nullptr) return std::optional<std::string>();

  GError* raw = nullptr;
  const gboolean loaded = secret_item_load_secret_sync(item, nullptr, &raw);
  GErrorPtr error(raw);
  if (!loaded) {
    if (is_gone(error.get())) return std::optional<std::string>();
    return service_error(error.get());
  }
  SecretValuePtr value(secret_item_get_secret(item));
  if (!value) return base::Error{"secret service: the entry has no secret"};
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  std::string secret(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
  value.reset();
  if (!is_utf8(secret)) {
    base::wipe(secret);
    return base::Error{"secret service: the stored secret is not UTF-8 text"};
  }
  base::Result<std::optional<std::string>> answer{std::optional<std::string>(std::move(secret))};
  base::wipe(secret);  // a short secret is copied, not moved
  return answer;
}

base::Status SecretServiceVault::write(const VaultEntryId& entry, std::string_view secret) {
  if (auto bad = check_entry_id(entry)) return *bad;
  if (auto bad = check_secret(secret)) return *bad;
  auto vault = open_vault();
  if (!vault) return vault.failure();
  if (!vault->default_collection) return base::Error{"secret service: there is no default keyring"};
  auto items = find_items(vault->service.get(), entry);
  if (!items) return items.failure();

  const HashTablePtr attributes = entry_attributes(entry);
  const SecretValuePtr value(
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()), kContentType));
  GError* raw = nullptr;
  // REPLACE: gnome-keyring gives the new secret to an item of the collection whose
  // attributes include these two, rather than adding one beside it.
  const GObjectPtr<SecretItem> written(secret_item_create_sync(
      vault->default_collection.get(), nullptr, attributes.get(), item_label_.c_str(), value.get(),
      SECRET_ITEM_CREATE_REPLACE, nullptr, &raw));
  GErrorPtr error(raw);
  if (!written) return service_error(error.get());

  // Any other item matching the two attributes (with more attributes, or in another
  // collection) would stand beside the new secret; the entry is one item.
  const std::string written_path = object_path(written.get());
  for (const auto& item : *items) {
    if (written_path == object_path(item.get())) continue;
    if (auto deleted = delete_item(item.get()); !deleted) return deleted;
  }
  return base::ok_status();
}

base::Status SecretServiceVault::remove(const VaultEntryId& entry) {
  if (auto bad = check_entry_id(entry)) return *bad;
  auto vault = open_vault();
  if (!vault) return vault.failure();
  auto items = find_items(vault->service.get(), entry);
  if (!items) return items.failure();
  for (const auto& item : *items) {
    if (auto deleted = delete_item(item.get()); !deleted) return deleted;
  }
  return base::ok_status();
}

}  // namespace platform
