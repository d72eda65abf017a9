#!/usr/bin/env python3
"""Checks docs/device.schema.json: it is a valid JSON Schema, every device
file given validates against it, and schema and reader agree: for each
change made to a valid device below (the first file given, and the first
with a simulator section), the schema refuses it exactly when the
pulsebook reader does (`pulsebook signals` exits 2 on a file it refuses).

  check_device_schema.py SCHEMA PULSEBOOK DEVICE.json...

Exit 0 when all holds, 1 otherwise, 77 when python3-jsonschema is missing."""
import copy
import json
import subprocess
import sys
import tempfile

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is not installed (tools/setup.sh installs it)")
    sys.exit(77)


def changes():
    """(what, change of a device, the reader and the schema accept it)."""
    def put(path, value):
        def change(d):
            *parents, last = path
            for p in parents:
                d = d[p]
            d[last] = value
        return change

    def drop(path):
        def change(d):
            *parents, last = path
            for p in parents:
                d = d[p]
            del d[last]
        return change

    return [
        ("an unknown key", put(["colour"], 1), False),
        ("no name", drop(["name"]), False),
        ("a name that is a number", put(["name"], 8), False),
        ("an unknown property", put(["properties", "speed"], 1), False),
        ("a property in hexadecimal", put(["properties", "programHigh"], "0x3fff"), True),
        ("a property in decimal text", put(["properties", "dataHigh"], "511"), True),
        ("a property that is no number", put(["properties", "programHigh"], "0xZZ"), False),
        ("a bare 0x", put(["properties", "programHigh"], "0x"), False),
        ("a negative property", put(["properties", "dataLow"], -1), False),
        ("a property past 32 bits", put(["properties", "dataHigh"], 4294967296), False),
        ("a fractional property", put(["properties", "dataHigh"], 1.5), False),
        ("a kind code that is no number", put(["stimNames", "pins"], []), False),
        ("a kind code's names must be text", put(["stimNames", "7"], [1]), False),
        ("a new kind code", put(["stimNames", "99"], ["X"]), True),
        ("a register without address", drop(["sfrs", 0, "address"]), False),
        ("a register with an unknown key", put(["sfrs", 0, "bank"], 1), False),
        ("a field with an address", put(["fields", 0, "address"], 5), False),
        ("a field without a type", drop(["fields", 0, "type"]), True),
        ("a register of no bits", put(["sfrs", 0, "width"], 0), False),
        ("a register of 32 bits", put(["sfrs", 0, "width"], 32), True),
        ("a field of 33 bits", put(["fields", 0, "width"], "33"), False),
        ("a field of 0x20 bits", put(["fields", 0, "width"], "0x20"), True),
        ("a field of 2147483648 bits", put(["fields", 0, "width"], 2147483648), False),
        ("a register without a name", put(["sfrs", 0, "name"], ""), False),
        ("a symbol without a name", put(["symbols", 0, "name"], ""), False),
        ("a symbol without kind", drop(["symbols", 0, "kind"]), False),
        ("symbol flags past a byte", put(["symbols", 0, "flags"], 300), False),
        ("symbol flags in hexadecimal", put(["symbols", 0, "flags"], "0x40"), True),
        ("reserved words that are no list", put(["reservedWords"], "process"), False),
        ("reserved words", put(["reservedWords"], ["process", "begin"]), True),
        ("an operation that cannot fail", put(["failing"], ["Explode"]), False),
        ("an operation that can", put(["failing"], ["AttachKDXBuf", "GetSFRName"]), True),
    ]


def simulator_changes():
    """The same, made to a device with a simulator section."""
    def put(path, value):
        def change(d):
            *parents, last = path
            for p in ["simulator"] + parents:
                d = d[p]
            d[last] = value
        return change

    def drop(key):
        def change(d):
            del d["simulator"][key]
        return change

    return [
        ("an unknown simulator key", put(["speed"], 1), False),
        ("an unknown simulator", put(["name"], "gpsim"), False),
        ("no part name", drop("mcu"), False),
        ("an empty part name", put(["mcu"], ""), False),
        ("no clock", drop("frequency"), False),
        ("a clock in text", put(["frequency"], "16000000"), True),
        ("a pin that is no port bit", put(["pins", "PB0"], "B8"), False),
        ("a pin in lower case", put(["pins", "PB0"], "b0"), False),
        ("a port that is no letter", put(["ports", "PORTB"], "BB"), False),
        ("a UART that is no number", put(["uarts", "UDR0"], "A"), False),
        ("ADC registers that are no list", put(["adc"], "ADC"), False),
        ("no ADC", drop("adc"), True),
        ("no supply given", drop("millivolts"), True),
    ]


def reader_accepts(pulsebook, device):
    with tempfile.NamedTemporaryFile("w", suffix=".json") as f:
        json.dump(device, f)
        f.flush()
        run = subprocess.run([pulsebook, "signals", "--device", f.name, "--kind", "pin"],
                             capture_output=True, text=True)
        if run.returncode not in (0, 2):
            raise RuntimeError(f"pulsebook signals exited {run.returncode}: {run.stderr}")
        return run.returncode == 0


def main():
    schema_path, pulsebook, devices = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(schema_path) as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failures = []
    for path in devices:
        with open(path) as f:
            device = json.load(f)
        for error in validator.iter_errors(device):
            failures.append(f"{path}: {'/'.join(map(str, error.path))}: {error.message}")
        if not reader_accepts(pulsebook, device):
            failures.append(f"{path}: the reader refuses it")
    with open(devices[0]) as f:
        base = json.load(f)
    with_simulator = None
    for path in devices:
        with open(path) as f:
            device = json.load(f)
        if "simulator" in device:
            with_simulator = device
            break
    checks = [(base, c) for c in changes()]
    if with_simulator:
        checks += [(with_simulator, c) for c in simulator_changes()]
    else:
        failures.append("no device file with a simulator section")
    for base, (what, change, accepted) in checks:
        device = copy.deepcopy(base)
        change(device)
        by_schema = validator.is_valid(device)
        by_reader = reader_accepts(pulsebook, device)
        if by_schema != accepted or by_reader != accepted:
            failures.append(f"{what}: schema {'accepts' if by_schema else 'refuses'}, reader "
                            f"{'accepts' if by_reader else 'refuses'}, expected "
                            f"{'accepted' if accepted else 'refused'}")
    for failure in failures:
        print(failure)
    print(f"{len(devices)} device files and {len(checks)} changes checked, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
