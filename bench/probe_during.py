#!/usr/bin/env python3
"""Asks for PATH over CONNECTIONS keep-alive connections in turn, each answer as soon as the last one
came, for as long as COMMAND runs (a big download, say), and prints the 50th and 99th percentile and the
longest of the answer times in milliseconds. With several connections every event loop of the server
gets some: one that a long answer monopolised shows in the longest time.

usage: probe_during.py PORT CONNECTIONS PATH COMMAND...
"""
import http.client
import subprocess
import sys
import time


def main():
    port, count, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    connections = [http.client.HTTPConnection("127.0.0.1", port) for _ in range(count)]
    for connection in connections:
        connection.connect()
    command = subprocess.Popen(sys.argv[4:])
    times = []
    while command.poll() is None:
        for connection in connections:
            began = time.monotonic()
            connection.request("GET", path)
            answer = connection.getresponse()
            answer.read()
            if answer.status != 200:
                sys.exit(f"{path}: status {answer.status}")
            times.append((time.monotonic() - began) * 1000)
    if command.returncode != 0 or not times:
        sys.exit(f"{sys.argv[4]}: exit status {command.returncode}, {len(times)} answers")
    times.sort()
    print(f"{times[len(times) // 2]:.2f} {times[min(len(times) - 1, len(times) * 99 // 100)]:.2f} {times[-1]:.2f}")


main()
