// The reference for zorv's memory with many registered images: a minimal program that holds the same
// records the simplest way, in two maps, and prints its resident memory. It reads the image paths and
// sizes, one "SIZE PATH" per line, from standard input.
package main

import (
	"bufio"
	"fmt"
	"os"
	"runtime"
	"runtime/debug"
	"strconv"
	"strings"
	"sync"
)

type option struct {
	OutputDir string
	Format    string
}

type taskImage struct {
	mu             sync.Mutex
	ID             string
	Path           string
	OriginalSize   int64
	CompressedSize int64
	IsCompressed   bool
	backupPath     string
	thumbnailPath  string
	option         *option
}

func residentKB() int64 {
	status, _ := os.ReadFile("/proc/self/status")
	for _, line := range strings.Split(string(status), "\n") {
		if strings.HasPrefix(line, "VmRSS:") {
			kb, _ := strconv.ParseInt(strings.Fields(line)[1], 10, 64)
			return kb
		}
	}
	return 0
}

func main() {
	id2image := map[string]*taskImage{}
	path2image := map[string]*taskImage{}
	scanner := bufio.NewScanner(os.Stdin)
	next := 0
	for scanner.Scan() {
		size, path, _ := strings.Cut(scanner.Text(), " ")
		n, _ := strconv.ParseInt(size, 10, 64)
		next++
		image := &taskImage{ID: strconv.Itoa(next), Path: path, OriginalSize: n}
		id2image[image.ID] = image
		path2image[image.Path] = image
	}
	runtime.GC()
	debug.FreeOSMemory()
	fmt.Println(residentKB(), len(id2image), len(path2image))
}
