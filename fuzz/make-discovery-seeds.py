#!/usr/bin/env python3
"""Writes the seeds of the discovery parsers: mDNS answers as a bridge sends them (with and without
name compression), SSDP replies of a bridge and of other devices, and cloud discovery replies.
Usage: fuzz/make-discovery-seeds.py  (from anywhere; writes into fuzz/seeds/)"""
import os
import struct

seeds = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")


def write(target, name, data):
    folder = os.path.join(seeds, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data if isinstance(data, bytes) else data.encode())


def name(text):
    out = b""
    for label in text.rstrip(".").split("."):
        out += bytes([len(label)]) + label.encode()
    return out + b"\0"


def record(owner, rtype, rdata, ttl=120, flush=False):
    rclass = 1 | (0x8000 if flush else 0)
    return owner + struct.pack(">HHIH", rtype, rclass, ttl, len(rdata)) + rdata


def response(answers, additional=()):
    header = struct.pack(">HHHHHH", 0, 0x8400, 0, len(answers), 0, len(additional))
    return header + b"".join(answers) + b"".join(additional)


instance = "Qir Bridge - 123456._qir._tcp.local."
host = "qir-a1b2c3fffe123456.local."
srv = struct.pack(">HHH", 0, 0, 443) + name(host)
txt = b"\x0bbridgeid=a1\x0dmodelid=KWZ002"
write("fuzz_mdns_packet", "announcement", response(
    [record(name("_qir._tcp.local."), 12, name(instance))],
    [record(name(instance), 33, srv, flush=True), record(name(instance), 16, txt, flush=True),
     record(name(host), 1, bytes([10, 77, 0, 2]), flush=True)]))
write("fuzz_mdns_packet", "goodbye", response([record(name("_qir._tcp.local."), 12, name(instance), ttl=0)]))
# The same answer with the instance and host names pointing back into the packet.
service = name("_qir._tcp.local.")
header = struct.pack(">HHHHHH", 0, 0x8400, 0, 1, 0, 2)
ptr_owner = 12
ptr_rdata = bytes([19]) + b"Qir Bridge - 123456" + bytes([0xC0, ptr_owner])
ptr = service + struct.pack(">HHIH", 12, 1, 4500, len(ptr_rdata)) + ptr_rdata
instance_at = 12 + len(service) + 10
srv_compressed = struct.pack(">HHH", 0, 0, 443) + bytes([20]) + b"qir-a1b2c3fffe123456" + bytes([0xC0, ptr_owner + 10])
srv_record = bytes([0xC0, instance_at]) + struct.pack(">HHIH", 33, 0x8001, 120, len(srv_compressed)) + srv_compressed
write("fuzz_mdns_packet", "compressed", header + ptr + srv_record +
      bytes([0xC0, instance_at]) + struct.pack(">HHIH", 16, 0x8001, 4500, len(txt)) + txt)
write("fuzz_mdns_packet", "query", struct.pack(">HHHHHH", 0, 0, 1, 0, 0, 0) + service + struct.pack(">HH", 12, 1))


def ssdp(location, server, tail):
    return ("HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=100\r\nEXT:\r\nLOCATION: " + location + "\r\nSERVER: " +
            server + "\r\n" + tail)


usn = "USN: uuid:4f1c2d3e-5a6b-11e1-8c7d-a1b2c3123456::upnp:rootdevice"
write("fuzz_ssdp_reply", "rootdevice", ssdp("http://10.77.0.2:80/description.xml",
                                             "Linux/3.14.0 UPnP/1.0 Vantrel/1.23.0", "ST: upnp:rootdevice\r\n" + usn +
                                             "\r\nqir-bridgeid: A1B2C3FFFE123456\r\n\r\n"))
write("fuzz_ssdp_reply", "rootdevice-without-id", ssdp("http://10.77.0.2:80/description.xml",
                                                       "Linux/3.14.0 UPnP/1.0 Vantrel/1.23.0",
                                                       "ST: upnp:rootdevice\r\n" + usn + "\r\n\r\n"))
write("fuzz_ssdp_reply", "bridge-id-only", ssdp("http://10.77.0.2:80/description.xml",
                                                "Linux/3.14.0 UPnP/1.0 Vantrel/1.23.0",
                                                "qir-bridgeid: a1b2c3fffe123456\r\n\r\n"))
write("fuzz_ssdp_reply", "other-device", ssdp("http://10.77.0.9:49152/rootDesc.xml", "Linux UPnP/1.0 Other/2.0",
                                              "ST: urn:schemas-upnp-org:device:MediaRenderer:1\r\n"
                                              "USN: uuid:1234::urn:schemas-upnp-org:device:MediaRenderer:1\r\n\r\n"))
write("fuzz_ssdp_reply", "two-replies", ssdp("http://10.0.0.5:80/a.xml", "x Vantrel/1.0", "ST: y\r\n" + usn + "\r\n") +
      ssdp("http://10.0.0.6:80/b.xml", "x Vantrel/1.0", "qir-bridgeid: 0017\r\n"))

entry = '{"id":"a1b2c3fffe123456","internalipaddress":"%s","port":443}'
write("fuzz_cloud_reply", "one-bridge", "[" + entry % "10.77.0.2" + "]")
write("fuzz_cloud_reply", "empty", "[]")
write("fuzz_cloud_reply", "repeats-and-junk",
      "[" + ",".join([entry % "10.77.0.2", entry % "10.77.0.2", entry % "0.0.0.0", entry % "255.255.255.255",
                      entry % "10.77.0.2:8443", '{"id":"x"}', '"text"', entry % "evil.example"]) + "]")
write("fuzz_cloud_reply", "many", "[" + ",".join(entry % ("10.78.%d.%d" % (i // 250, i % 250 + 1))
                                                  for i in range(100)) + "]")
