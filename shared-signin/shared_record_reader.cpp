// shared_record_from_json: read event by event, so that duplicate members are seen and the
// values of other members are passed over by their JSON form alone.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "shared-signin/json_reader.h"
#include "shared-signin/shared_record.h"

namespace tamzo::signin {
namespace {

enum class Field { kV, kUserId, kRefreshToken, kUpdatedAt, kOther };
enum class Form { kNone, kObject, kArray };

Field field_named(std::string_view name) {
  if (name == "v") return Field::kV;
  if (name == "user_id") return Field::kUserId;
  if (name == "refresh_token") return Field::kRefreshToken;
  if (name == "updated_at") return Field::kUpdatedAt;
  return Field::kOther;
}

// Collects the four fields at the top level; every handler answers false to stop the reading
// at the first thing that makes the text invalid.
class RecordReader final : public JsonEvents {
 public:
  bool null() override { return scalar(Scalar{}); }
  bool boolean(bool) override { return scalar(Scalar{}); }
  bool number_integer(std::int64_t value) override {
    Scalar s;
    s.integer = value;
    return scalar(s);
  }
  bool number_unsigned(std::uint64_t value) override {
    Scalar s;
    if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      s.integer = static_cast<std::int64_t>(value);
    } else {
      s.too_large = true;
    }
    return scalar(s);
  }
  bool number_float(double) override { return scalar(Scalar{}); }
  bool string(base::WipedString& value) override {
    Scalar s;
    s.text = &value;
    return scalar(s);
  }
  bool start_object() override { return start(Form::kObject); }
  bool start_array() override { return start(Form::kArray); }
  bool end_object() override { return end(); }
  bool end_array() override { return end(); }

  bool key(base::WipedString& name) override {
    if (depth_ != 1) return true;  // inside a skipped value
    pending_ = field_named(std::string_view(name.data(), name.size()));
    if (pending_ == Field::kOther) return true;
    bool& seen = seen_[static_cast<std::size_t>(pending_)];
    if (seen) return false;  // a second member of the same name
    seen = true;
    return true;
  }

  // The record, when the whole text has been read and every rule holds.
  std::optional<SharedRecord> take_record() {
    if (!finished_) return std::nullopt;
    if (form_ == Form::kArray && (elements_ < 3 || elements_ > 4)) return std::nullopt;
    if (!seen_[0] || !seen_[1] || !seen_[2]) return std::nullopt;
    if (record_.v != 1 || !is_valid_user_id(record_.user_id) ||
        !is_valid_refresh_token(record_.refresh_token.view())) {
      return std::nullopt;
    }
    return std::move(record_);
  }

 private:
  struct Scalar {
    std::optional<std::int64_t> integer;
    bool too_large = false;
    base::WipedString* text = nullptr;
  };

  bool start(Form form) {
    if (depth_ == 0) {
      form_ = form;
      depth_ = 1;
      return true;
    }
    // A container as a value at the top level: only members of other names may be one.
    if (depth_ == 1 && !(form_ == Form::kObject && pending_ == Field::kOther)) return false;
    ++depth_;
    return true;
  }

  bool end() {
    --depth_;
    if (depth_ == 0) finished_ = true;
    return true;
  }

  bool scalar(const Scalar& value) {
    if (depth_ == 0) return false;  // neither an object nor an array
    if (depth_ > 1) return true;
    Field field = pending_;
    if (form_ == Form::kArray) {
      if (elements_ >= 4) return false;
      field = static_cast<Field>(elements_);
      seen_[elements_] = true;
      ++elements_;
    }
    switch (field) {
      case Field::kV:
        if (!value.integer || *value.integer < 0 || *value.integer > 255) return false;
        record_.v = static_cast<std::uint8_t>(*value.integer);
        return true;
      case Field::kUserId:
        if (value.text == nullptr) return false;
        record_.user_id.assign(value.text->data(), value.text->size());
        return true;
      case Field::kRefreshToken:
        if (value.text == nullptr) return false;
        record_.refresh_token = base::SecretString(std::move(*value.text));
        return true;
      case Field::kUpdatedAt:
        if (!value.integer) return false;
        record_.updated_at = *value.integer;
        return true;
      case Field::kOther:
        return true;
    }
    return false;
  }

  Form form_ = Form::kNone;
  int depth_ = 0;
  bool finished_ = false;
  Field pending_ = Field::kOther;
  std::size_t elements_ = 0;
  std::array<bool, 4> seen_{};
  SharedRecord record_;
};

}  // namespace

std::optional<SharedRecord> shared_record_from_json(std::string_view text) {
  RecordReader reader;
  try {
    if (!read_json(text, reader)) return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return reader.take_record();
}

}  // namespace tamzo::signin
