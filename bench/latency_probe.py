#!/usr/bin/env python3
"""Asks for the given paths in turn at a steady rate over one keep-alive connection, as a front end
would, and prints the 50th and 99th percentile of the answer times in milliseconds.

usage: latency_probe.py PORT RATE SECONDS PATH...
"""
import http.client
import sys
import time


def main():
    port, rate, seconds = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
    paths = sys.argv[4:]
    connection = http.client.HTTPConnection("127.0.0.1", port)
    times = []
    start = time.monotonic()
    n = 0
    while time.monotonic() - start < seconds:
        due = start + n / rate
        pause = due - time.monotonic()
        if pause > 0:
            time.sleep(pause)
        began = time.monotonic()
        connection.request("GET", paths[n % len(paths)])
        answer = connection.getresponse()
        answer.read()
        if answer.status != 200:
            sys.exit(f"{paths[n % len(paths)]}: status {answer.status}")
        times.append((time.monotonic() - began) * 1000)
        n += 1
    times.sort()
    print(f"{times[len(times) // 2]:.2f} {times[min(len(times) - 1, len(times) * 99 // 100)]:.2f}")


main()
