#pragma once
// Bluetooth LE central role: adapter state, discovery, connections and GATT
// access. Devices are named by their identifier text; services and
// characteristics by their UUIDs. Events are called from the backend's own
// event thread, one at a time and in the order they happened; handlers must
// not throw.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ble {

using Bytes = std::vector<uint8_t>;

// A 128-bit UUID, bytes in the order they are written (most significant first).
class Uuid {
public:
    constexpr Uuid() = default;  // the null UUID
    constexpr explicit Uuid(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}

    // A 16- or 32-bit UUID on the Bluetooth base UUID 0000xxxx-0000-1000-8000-00805F9B34FB.
    static Uuid fromShort(uint32_t value);
    // Accepts "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", the same without braces or
    // dashes, and short forms of 4 or 8 hex digits ("2A37", "0x2A37"). Case-insensitive.
    static std::optional<Uuid> parse(std::string_view text);

    const std::array<uint8_t, 16>& bytes() const { return bytes_; }
    bool isNull() const;
    // The 16-bit value when the UUID lies on the base UUID with a 16-bit value.
    std::optional<uint16_t> shortValue() const;

    // Upper case, groups 8-4-4-4-12 joined by "-", enclosed in "{" and "}" when braces is true.
    std::string toString(bool braces = true) const;

    friend auto operator<=>(const Uuid&, const Uuid&) = default;
    friend bool operator==(const Uuid&, const Uuid&) = default;

private:
    std::array<uint8_t, 16> bytes_{};
};

// Characteristic properties; the value of each is its bit number in Properties.
enum class Property : uint8_t {
    Broadcast = 0,
    ExtendedProps = 1,
    Notify = 2,
    Indicate = 3,
    Read = 4,
    Write = 5,
    WriteNoResponse = 6,
    SignedWrite = 7,
};
using Properties = uint8_t;
constexpr Properties propertyBit(Property p) {
    return static_cast<Properties>(1u << static_cast<unsigned>(p));
}
constexpr bool hasProperty(Properties set, Property p) { return (set & propertyBit(p)) != 0; }

struct Characteristic {
    Uuid uuid;
    Uuid serviceUuid;
    std::string name;  // readable name when the backend knows one, else empty
    Properties properties = 0;
};

struct Service {
    Uuid uuid;
    std::string name;  // readable name when the backend knows one, else empty
    std::vector<Characteristic> characteristics;

    const Characteristic* find(const Uuid& characteristic) const;
};

// What an advertisement told about a device.
struct Advertisement {
    std::string identifier;
    std::string name;
    int rssi = 0;
    bool hasAdvertisementData = false;
    std::vector<Uuid> serviceUuids;              // services the device lists
    std::map<uint16_t, Bytes> manufacturerData;  // company id -> data
    bool scanResponse = false;

    bool advertises(const Uuid& service) const;
};

// GATT status of a read or write; 0 is success.
enum class GattStatus : int {
    Success = 0,
    Unreachable = 1,    // the link went down before the answer came
    ProtocolError = 2,  // the peripheral refused the operation
    AccessDenied = 3,
};

enum class AdapterState { Off, On };

struct Events {
    // A device seen by a running discovery.
    std::function<void(const Advertisement&)> deviceFound;
    // The discovery time ran out or discovery was cancelled.
    std::function<void()> discoveryFinished;
    // The services of a device were discovered.
    std::function<void(const std::string& identifier, const std::vector<Service>&)> servicesDiscovered;
    // A read answer (notification false) or a notification/indication (true).
    std::function<void(const std::string& identifier, const Characteristic&, GattStatus, const Bytes& value,
                       bool notification)>
        characteristicRead;
    // The answer to a write with response.
    std::function<void(const std::string& identifier, const Characteristic&, GattStatus)> characteristicWrite;
    // A descriptor read answer.
    std::function<void(const std::string& identifier, const Uuid& characteristic, const Uuid& descriptor,
                       const std::string& descriptorName, GattStatus, const Bytes& value)>
        descriptorRead;
    // The link to a device went down without disconnect() being called (the
    // device left, went out of range or dropped the link).
    std::function<void(const std::string& identifier)> disconnected;
};

// The central role. Every operation may be called from any thread, also from
// inside an event callback. Operations that report bool return false when the
// device is unknown or not connected, or the backend refused the request.
class Central {
public:
    virtual ~Central() = default;

    // Handlers may be replaced at any time; a call in progress finishes with the old ones.
    virtual void setEvents(Events events) = 0;

    // State of the adapter in the operating system. Throws std::runtime_error
    // when the state cannot be determined.
    virtual AdapterState adapterState() = 0;
    // The program's own switch of the component; off means no discovery or connection.
    virtual bool isEnabled() const = 0;
    virtual bool setEnabled(bool on) = 0;
    // Next discovery reports devices again that the backend has seen before.
    virtual void refreshCache() = 0;

    // Starts discovery for timeoutMs; an empty filter reports every device, else
    // only devices advertising one of the services.
    virtual bool startDiscovery(int timeoutMs, const std::vector<Uuid>& serviceFilter = {}) = 0;
    virtual void cancelDiscovery() = 0;
    virtual bool isDiscovering() const = 0;

    // Devices seen by any discovery so far.
    virtual std::vector<Advertisement> knownDevices() const = 0;
    virtual std::string deviceName(const std::string& identifier) const = 0;
    virtual bool isPaired(const std::string& identifier) const = 0;

    // Connects and waits until the link is up (or fails). True when connected.
    virtual bool connect(const std::string& identifier) = 0;
    virtual bool disconnect(const std::string& identifier) = 0;
    virtual bool isConnected(const std::string& identifier) const = 0;

    // Discovers the services and their characteristics, waits for the answer and
    // also raises servicesDiscovered. True when the discovery completed.
    virtual bool discoverServices(const std::string& identifier) = 0;
    // The services found by the last discovery (empty before).
    virtual std::vector<Service> services(const std::string& identifier) const = 0;

    // Switches notifications (or indications) of a characteristic on or off and
    // waits for the device's answer.
    virtual bool subscribe(const std::string& identifier, const Uuid& service,
                           const Uuid& characteristic) = 0;
    virtual bool unsubscribe(const std::string& identifier, const Uuid& service,
                             const Uuid& characteristic) = 0;

    // Requests a read; the value arrives through characteristicRead.
    virtual bool read(const std::string& identifier, const Uuid& service, const Uuid& characteristic) = 0;
    // Sends a value. With response, the answer arrives through characteristicWrite.
    virtual bool write(const std::string& identifier, const Uuid& service, const Uuid& characteristic,
                       const Bytes& value, bool withResponse) = 0;
};

// The simulator with its default set of devices (trainer, power meter,
// cadence/speed sensor, heart-rate strap), following clockMs (monotonic
// milliseconds; empty: the wall clock). Like every backend it starts switched
// off (setEnabled).
std::unique_ptr<Central> makeSimulator(std::function<int64_t()> clockMs = {});

}  // namespace ble
